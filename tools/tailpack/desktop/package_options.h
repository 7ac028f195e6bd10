// What the `deb` and `rpm` commands take alike: the package's identity and
// menu-entry options, each declared once, and the plan made of them with the
// distribution's launcher, its start command and the date: the names, the
// texts, the checks that keep a value from breaking a field, and the icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/elf/elf_image.h"
#include "tools/tailpack/bundle/start_script.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/desktop/package_identity.h"
#include "tools/tailpack/wrapper/wrapper_view.h"

struct PackageArguments {
    std::string dist;
    std::string out;
    std::optional<std::string> maintainer;
    std::optional<std::string> vendor;
    std::optional<std::string> package;
    std::optional<std::string> appName;
    std::optional<std::string> appVersion;
    std::optional<std::string> summary;
    std::optional<std::string> description;
    std::optional<std::string> copyright;
    std::optional<std::string> licenseFile;
    std::string homepage;
    std::optional<std::string> architecture;
    std::optional<std::string> icon;
    std::optional<std::string> iconPng;
    std::vector<std::string> fileAssociations;
    std::string categories = "Utility;";
    bool menuEntry = false;
    bool noMenuEntry = false;
    bool terminal = false;
};

// What the package is planned from, read before anything is planned.
struct PackageSource {
    StartScriptPlan command;  // the distribution's start command
    TailView tail;            // the launcher's tail
    ElfImage launcher;        // the launcher's ELF header: its processor
    int64_t date = 0;         // the package's, in seconds since 1970
};

// The identity options: who packs it, the names, the version, the texts.
// `versionHelp` and `architectureHelp` say what the packager's version and
// architecture are.
std::vector<OptionRule> packageIdentityOptions(PackageArguments* args, const std::string& versionHelp,
                                               const std::string& architectureHelp);

// The menu entry's options: the icon, the categories, the file types.
std::vector<OptionRule> packageMenuOptions(PackageArguments* args);

// Read: the distribution's start command, its launcher (the Linux launcher
// with a tail) and the date, a reproducible build's (SOURCE_DATE_EPOCH) or
// else now. `command` names the command in its refusals.
bool readPackageSource(const std::filesystem::path& dist, PackageSource* source, CommandFailure* failure);

// Plan: whether the package has a menu entry (a command-line tool has none
// unless asked), how it runs the command, and its icon: a PNG file or the
// largest image of an .ico file, a bitmap made a PNG. Before
// planPackageIdentity, whose default description says how to start it.
bool planPackageMenuEntry(const PackageArguments& args, const PackageSource& source, PackageIdentity* identity,
                          std::vector<unsigned char>* icon, CommandFailure* failure);

// Plan: the package's names and texts from the options, or else from the
// launcher's tail and the date; every value checked, the version by
// `checkVersion` (if not null) beyond
// the shared form. Reads the license file.
bool planPackageIdentity(const PackageArguments& args, const PackageSource& source,
                         bool (*checkVersion)(const std::string& version, std::string* error),
                         PackageIdentity* identity, CommandFailure* failure);

// All of the above in their order, after OUT's name is checked to end in
// `extension` (".deb").
bool planLinuxPackage(const PackageArguments& args, const std::string& extension,
                      bool (*checkVersion)(const std::string& version, std::string* error), PackageSource* source,
                      PackageIdentity* identity, std::vector<unsigned char>* icon, CommandFailure* failure);

// OUT as an installer takes a package file: a path, which a name alone is
// not ("./OUT.deb"), lest it look the name up in its archives.
std::string packageFileArgument(const std::filesystem::path& out);
