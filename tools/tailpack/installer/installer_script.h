// The `installer` command's NSIS script, made from a distribution's files and
// its start command. Every value that comes from the user or the distribution
// (names, version, publisher, paths) reaches the script only through
// nsisText, so that none can end a string, start a comment or name a
// variable, a define or an environment value; the version block's go into a
// resource of the tool's own (versionResource) that makensis adds as it is.
//
// An installed copy is known only by its record: the programs-list entry
// under the upgrade id, which holds its folder and version. The installer
// runs no uninstaller but the one it stored under the upgrade id (or, for a
// copy that stored none, the one in the recorded folder), installs into no
// folder that holds files but that one, and refuses a downgrade unless the
// plan allows it. Its exit codes under /S are the kExit* below.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/tailpack/bundle/start_script.h"
#include "tools/tailpack/installer/nsis_text.h"

// The programs list's keys, under HKCU (one user) or HKLM (all users): the
// installer's record of its installed copy is the one under the upgrade id.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The uninstaller's name in the install folder.
constexpr const char* kUninstallerName = "Uninstall.exe";

// The folder, in the user's local data (for all users in Program Files), that
// holds under each upgrade id the copy of the uninstaller that the programs
// list's commands and an upgrade run: for all users a place that only
// administrators write, as the copy runs elevated. Run in place (_?=, as
// QuietUninstallString and an upgrade run it) the uninstaller waits
// and ends with its real exit code, and a program cannot delete its own file
// while it runs: from outside the install folder it removes that folder whole
// before it ends, and last it moves its own file to the temporary folder
// (Windows renames a running program's file within its volume) and removes
// the store's folder.
constexpr const char* kUninstallStoreName = "Uninstall";

struct InstallerFile {
    std::string source;  // the file makensis packs, relative to the script's folder
    std::string target;  // path under the install folder, "/" between components
};

// The installer's and the uninstaller's exit codes besides NSIS's own 0 (done)
// and 1 (cancelled). 2 is NSIS's "aborted" too, which the uninstaller also
// gives when another program holds an installed file; 3, 4, 6 and 7 are the
// installer's alone.
constexpr int kExitAborted = 2;         // aborted; for the uninstaller: a file was held, its record and copies stay
constexpr int kExitFolderRefused = 3;   // the folder holds ";", is too long, or holds files of no install of this
constexpr int kExitNewerInstalled = 4;  // a newer version is installed and the plan allows no downgrade
constexpr int kExitAppRunning = 5;      // the installed launcher cannot be opened for writing
constexpr int kExitOldUninstall = 6;    // the installed version's uninstaller failed
constexpr int kExitPathTooLong = 7;     // installed, but PATH was too long to be written back whole: left alone

// The installer's compressors; the first is the default.
constexpr const char* kCompressors[] = {"lzma", "zlib", "bzip2"};

struct FileAssociation {
    std::string extension;    // without the dot
    std::string description;  // the file type's name
};

struct InstallerPlan {
    std::string appName;         // shown in the installer, the Start menu and the programs list
    std::string appVersion;      // DisplayVersion and the version strings
    std::string productVersion;  // four numbers for the version block (productVersionFor)
    std::string publisher;
    std::string copyright;   // may be empty
    std::string folderName;  // the install folder's and the shortcuts' name
    std::string upgradeId;   // "{GUID}": the programs-list key, the same for every version
    std::string menuGroup;   // the Start-menu folder of the shortcut; empty: none
    bool allUsers = false;   // Program Files and HKLM (administrator) instead of the user's own
    bool wide = false;       // a 64-bit launcher: the 64-bit Program Files and registry view
    bool allowDowngrade = false;
    bool desktopShortcut = false;
    bool menuShortcut = true;  // the Start-menu shortcut; a command-line tool's installer makes none unless asked
    bool addToPath = false;    // the launcher's folder on the user's PATH (the system's with allUsers)
    std::string compressor = kCompressors[0];
    std::string licenseFile;  // relative to the script's folder; empty: no license page
    std::string signScript;   // relative to the script's folder, run with the file to sign; empty: none
    std::vector<FileAssociation> associations;
    std::string iconFile;              // relative to the script's folder
    std::string versionFile;           // the version block (installerVersionStrings), relative to it
    std::string outFile;               // relative to the script's folder
    std::vector<std::string> folders;  // under the install folder, each after its parent
    std::vector<InstallerFile> files;
    uint64_t installedBytes = 0;  // the files' sizes, for the programs list
    StartScriptPlan command;      // the start command; its launcher is the shortcuts' target
};

// A folder name for the application: its name without the characters
// Windows file names cannot hold and without ";" (the class path's
// separator), and without leading blanks and trailing
// blanks and dots. May be empty.
std::string folderNameFor(const std::string& appName);

// The four numbers (at most 65535 each) for the version block from the
// version's leading numbers: "1.2" gives "1.2.0.0", "2.0.1-beta" "2.0.1.0".
// False when the version does not begin with a number.
bool productVersionFor(const std::string& version, std::string* productVersion);

// Whether the plan makes a script: its texts UTF-8, the folder and menu names Windows file names without a
// class-path separator, an upgrade id, the extensions of letters, digits, "-"
// and "_" and each once, a known compressor, no installed file in the
// uninstaller's place, the launcher among the files, and every path within
// Windows' limit under the longest default folder; false with the reason.
bool checkInstallerPlan(const InstallerPlan& plan, std::string* error);

// A text of the plan that the installed copy records, and what it is.
struct PlanText {
    const char* what;  // as a refusal names it: "the publisher"
    const std::string& value;
};

// The name, the version, the publisher, the copyright and the folder name.
std::vector<PlanText> planTexts(const InstallerPlan& plan);

// The file type's name in the registry for an extension: unique to the upgrade id.
std::string progIdFor(const std::string& upgradeId, const std::string& extension);

// The characters that split a class path on Windows (the launcher's own and
// the VM's), which the install folder cannot hold.
std::string classPathSeparators();

// The installer's version block's strings, in order.
std::vector<std::pair<std::string, std::string>> installerVersionStrings(const InstallerPlan& plan);

// The script (UTF-8, LF line ends) of a checked plan.
std::string installerScript(const InstallerPlan& plan);
