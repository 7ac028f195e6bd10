// What `installer` and `msi` share: the identity options, the distribution
// read back (its start command and its launcher, signed if at all after its
// tail) and the plan of names, shortcuts, associations and upgrade id that
// both packages install by.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/installer/installer_script.h"

// The options both Windows packages take, as the command line gives them.
struct WindowsIdentityArguments {
    std::optional<std::string> appName;
    std::optional<std::string> appVersion;
    std::optional<std::string> publisher;
    std::optional<std::string> vendor;
    std::optional<std::string> copyright;
    std::optional<std::string> folderName;
    bool allUsers = false;
    bool desktopShortcut = false;
    bool menuShortcut = false;
    std::string menuGroup;
    std::optional<std::string> licenseFile;
    std::vector<std::string> fileAssociations;
    std::optional<std::string> upgradeId;
    bool allowDowngrade = false;
    std::optional<std::string> signCommand;
};

// The identity options' rules, bound to `args`; `license` says what the
// package does with --license-file's FILE, `signs` what --sign-command signs.
std::vector<OptionRule> windowsIdentityOptions(WindowsIdentityArguments* args, const std::string& license,
                                               const std::string& signs);

// Windows names: each component one that Windows can hold, and no two
// paths that differ only in case, which Windows does not tell apart.
EntryCheck windowsEntries();

// Read: the start command that `bundle` recorded in DIST, for Windows, with
// its start file, and the launcher it names (a Windows program with its
// tail, signed if at all after the tail was written).
bool readWindowsDistribution(const std::filesystem::path& dist, StartScriptPlan* command,
                             std::vector<unsigned char>* launcher, CommandFailure* failure);

// Plan: the names, the version, the shortcuts, the associations and the
// upgrade id, from the options or else from the launcher's tail and version
// block, and the launcher's width. Every missing value in one refusal.
bool planWindowsIdentity(const WindowsIdentityArguments& args, const std::vector<unsigned char>& launcher,
                         InstallerPlan* plan, CommandFailure* failure);

// Read: --license-file's license as both packages hold it (licenseForMakensis):
// `license` gets its bytes and `name` its file name; nothing without the option.
bool readLicenseFile(const WindowsIdentityArguments& args, std::vector<unsigned char>* license, std::string* name,
                     CommandFailure* failure);

// Read: --sign-command, which must name the file to sign as %1.
bool readSignCommand(const WindowsIdentityArguments& args, std::string* command, CommandFailure* failure);
