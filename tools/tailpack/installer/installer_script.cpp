#include "tools/tailpack/installer/installer_script.h"

#include <cstdio>
#include <set>

#include "formats/failure.h"
#include "target/target_conventions.h"
#include "text/text_lines.h"
#include "text/utf16_text.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/installer/installer_limits.h"
#include "tools/tailpack/installer/upgrade_id.h"

namespace {

// How the folder of the copy of itself that NSIS's uninstaller runs, started
// without _?=, begins: ~nsuN.tmp in the temporary folder.
constexpr const char* kNsisCopyFolder = "$TEMP\\~nsu";

// A path under the install folder, as NSIS text: $INSTDIR, a backslash, the rest.
std::string underInstallFolder(const std::string& relative) {
    std::string windows = relative;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return windows.empty() ? "$INSTDIR" : "$INSTDIR\\" + nsisText(windows);
}

// A path under the install folder, as an NSIS string.
std::string quotedUnderInstallFolder(const std::string& relative) { return "\"" + underInstallFolder(relative) + "\""; }

bool isUtf8(const std::string& text) {
    std::u16string ignored;
    return utf16FromUtf8(text, &ignored);
}

// The names that the script's sections share.
struct ScriptNames {
    std::string root;     // the programs list's registry root
    std::string key;      // its key, quoted
    std::string context;  // SetShellVarContext's argument
    std::string launcher;
    std::string uninstaller;
    std::string storeRoot;          // the folder of the registered uninstallers' folders
    std::string store;              // this application's, outside the install folder
    std::string storedUninstaller;  // the copy that the programs list's commands run
    std::string menuFolder;         // the Start-menu folder the shortcut goes in, as NSIS text
    std::vector<std::string> shortcuts;
};

// The folder of the stored uninstallers, as NSIS text: for all users under
// the Program Files of the width, which only administrators write, as the
// programs it holds run elevated.
std::string storeRootFor(bool allUsers, bool wide) {
    return std::string(allUsers ? (wide ? "$PROGRAMFILES64" : "$PROGRAMFILES") : "$LOCALAPPDATA") + "\\" +
           kUninstallStoreName;
}

ScriptNames scriptNames(const InstallerPlan& plan) {
    ScriptNames names;
    names.root = plan.allUsers ? "HKLM" : "HKCU";
    names.key = nsisQuoted(std::string(kUninstallKey) + plan.upgradeId);
    names.context = plan.allUsers ? "all" : "current";
    names.launcher = underInstallFolder(plan.command.launcher);
    names.uninstaller = underInstallFolder(kUninstallerName);
    names.storeRoot = storeRootFor(plan.allUsers, plan.wide);
    names.store = names.storeRoot + "\\" + plan.upgradeId;
    names.storedUninstaller = names.store + "\\" + kUninstallerName;
    names.menuFolder = plan.menuGroup.empty() ? "$SMPROGRAMS" : "$SMPROGRAMS\\" + nsisText(plan.menuGroup);
    if (plan.menuShortcut) names.shortcuts.push_back(names.menuFolder + "\\" + nsisText(plan.folderName) + ".lnk");
    if (plan.desktopShortcut) names.shortcuts.push_back("$DESKTOP\\" + nsisText(plan.folderName) + ".lnk");
    return names;
}

// Adds a line, ended by a line feed, to the script.
void line(std::string* script, const std::string& text) { *script += text + "\n"; }

// The file type's registry key under the registry root, as NSIS text.
std::string classesKey(const std::string& name) { return "\"Software\\Classes\\" + nsisText(name) + "\""; }

// The command that opens an associated file: the launcher, as the shortcut
// starts it, with the file as the application's first argument (the start
// file gives the rest).
std::string openCommand(const ScriptNames& names) { return "$\\\"" + names.launcher + "$\\\" $\\\"%1$\\\""; }

// The version's four numbers, as the programs list's entry records them.
std::vector<std::string> versionNumbers(const std::string& productVersion) {
    std::vector<std::string> numbers;
    size_t at = 0;
    while (numbers.size() < 4) {
        const size_t dot = productVersion.find('.', at);
        numbers.push_back(productVersion.substr(at, dot - at));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    numbers.resize(4, "0");
    return numbers;
}

const char* const kVersionValues[] = {"VersionMajor", "VersionMinor", "VersionBuild", "VersionRevision"};

// The installer's attributes, its version block and its pages.
void writeHeader(const InstallerPlan& plan, std::string* s) {
    line(s, "; Made by tailpack installer from a distribution of tailpack bundle; made again, never edited.");
    line(s, "Unicode true");
    line(s, "ManifestSupportedOS all");
    line(s, "ManifestDPIAware true");
    line(s, "XPStyle on");
    line(s, std::string("RequestExecutionLevel ") + (plan.allUsers ? "admin" : "user"));
    line(s, "SetCompressor /SOLID " + plan.compressor);
    line(s, "AllowSkipFiles off");
    line(s, "Name " + nsisQuoted(plan.appName) + " " + nsisQuoted(withDoubled(plan.appName, '&')));
    line(s, "BrandingText " + nsisQuoted(plan.publisher));
    line(s, "OutFile " + nsisQuoted(plan.outFile));
    line(s, std::string("Var ") + kNothingVariable);
    // The folder an installed copy records, or empty.
    line(s, "Var installedFolder");
    // How often the running check has found the launcher held.
    line(s, "Var openTries");
    // Its launcher, and whether it is recorded in the other width's view of the programs list.
    line(s, "Var installedLauncher");
    line(s, "Var installedElsewhere");
    // The version block is a resource of the tool's own making (versionResource), added as it is.
    line(s, "PEAddResource " + nsisQuoted(plan.versionFile) + " \"#16\" \"#1\" 1033");
    if (!plan.signScript.empty()) {
        // makensis runs these from the script's folder; %1 is the file it made.
        line(s, "!uninstfinalize 'sh " + plan.signScript + " \"%1\"' = 0");
        line(s, "!finalize 'sh " + plan.signScript + " \"%1\"' = 0");
    }
    line(s, "");
    line(s, "!include \"MUI2.nsh\"");
    line(s, "!define MUI_ICON " + nsisQuoted(plan.iconFile));
    line(s, "!define MUI_UNICON " + nsisQuoted(plan.iconFile));
    if (!plan.licenseFile.empty()) line(s, "!insertmacro MUI_PAGE_LICENSE " + nsisQuoted(plan.licenseFile));
    line(s, "!define MUI_PAGE_CUSTOMFUNCTION_LEAVE leaveFolderPage");
    line(s, "!insertmacro MUI_PAGE_DIRECTORY");
    line(s, "!insertmacro MUI_PAGE_INSTFILES");
    // The finish page's check box runs the application as its shortcut does ("Run <name>").
    line(s, "!define MUI_FINISHPAGE_RUN");
    line(s, "!define MUI_FINISHPAGE_RUN_FUNCTION runApplication");
    if (plan.addToPath) {
        line(s, "Var finishText");
        line(s, "!define MUI_FINISHPAGE_TEXT \"$finishText\"");
    }
    line(s, "!insertmacro MUI_PAGE_FINISH");
    line(s, "!insertmacro MUI_UNPAGE_CONFIRM");
    line(s, "!insertmacro MUI_UNPAGE_INSTFILES");
    line(s, "!insertmacro MUI_LANGUAGE \"English\"");
    line(s, "");
}

// Until the launcher at `path` (NSIS text) can be opened for writing, which a
// running program's cannot, asks that the application be closed; under /S, or
// when the user cancels, ends with kExitAppRunning. A file that another program
// holds for a moment (a virus scanner that checks a new program, the shell
// reading its icon) is no running application: the open is tried for three
// seconds before the question. `prefix` keeps the labels of the installer's
// and the uninstaller's copies apart.
void writeRunningCheck(const InstallerPlan& plan, const std::string& path, const std::string& prefix, std::string* s) {
    line(s, "  IfFileExists \"" + path + "\" 0 " + prefix + "notRunning");
    line(s, "  StrCpy $openTries 0");
    line(s, "  " + prefix + "checkRunning:");
    line(s, "    ClearErrors");
    line(s, "    FileOpen $0 \"" + path + "\" a");
    line(s, "    IfErrors 0 " + prefix + "closeLauncher");
    line(s, "    IntOp $openTries $openTries + 1");
    line(s, "    IntCmp $openTries 15 " + prefix + "askToClose 0 " + prefix + "askToClose");
    line(s, "    Sleep 200");
    line(s, "    Goto " + prefix + "checkRunning");
    line(s, "  " + prefix + "askToClose:");
    line(s, "    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \"" + nsisText(plan.appName) + " is running (" + path +
                "). Close it, then choose Retry.\" /SD IDCANCEL IDRETRY " + prefix + "checkRunning");
    line(s, "    SetErrorLevel " + std::to_string(kExitAppRunning));
    line(s, "    Quit");
    line(s, "  " + prefix + "closeLauncher:");
    line(s, "  FileClose $0");
    line(s, "  " + prefix + "notRunning:");
}

// What the installer learns before its pages: the recorded copy, a downgrade,
// the folder by default.
void writeInitFunction(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    line(s, "Function .onInit");
    line(s, std::string("  StrCpy $") + kNothingVariable + " \"\"");
    line(s, "  SetShellVarContext " + names.context);
    line(s, "  StrCpy $installedElsewhere \"\"");
    if (plan.wide) line(s, "  SetRegView 64");
    line(s, "  ReadRegStr $installedFolder " + names.root + " " + names.key + " \"InstallLocation\"");
    if (plan.allUsers) {
        // For all users the programs list has a view for each width: a copy
        // of the other width under the same id is this one's installed copy,
        // checked in its own view and replaced, so that one copy, one entry
        // and one shortcut remain. (For one user both widths share one key.)
        line(s, "  StrCmp $installedFolder \"\" 0 viewFound");
        line(s, std::string("  SetRegView ") + (plan.wide ? "32" : "64"));
        line(s, "  ReadRegStr $installedFolder " + names.root + " " + names.key + " \"InstallLocation\"");
        line(s, "  StrCpy $installedElsewhere 1");
        line(s, "  StrCmp $installedFolder \"\" 0 viewFound");
        line(s, "  StrCpy $installedElsewhere \"\"");
        line(s, std::string("  SetRegView ") + (plan.wide ? "64" : "32"));
        line(s, "  viewFound:");
    }
    line(s, "  ReadRegStr $installedLauncher " + names.root + " " + names.key + " \"DisplayIcon\"");
    line(s, "  StrCpy $installedLauncher $installedLauncher -2");  // without the ",0" of the icon's index
    line(s, "  StrCmp $installedFolder \"\" versionChecked");
    if (!plan.allowDowngrade) {
        const std::vector<std::string> numbers = versionNumbers(plan.productVersion);
        for (size_t i = 0; i < 4; ++i) {
            line(s, "  ReadRegDWORD $0 " + names.root + " " + names.key + " \"" + kVersionValues[i] + "\"");
            line(s, "  IntCmpU $0 " + numbers[i] + " 0 versionChecked newerInstalled");
        }
        line(s, "  Goto versionChecked");
        line(s, "  newerInstalled:");
        line(s, "    ReadRegStr $0 " + names.root + " " + names.key + " \"DisplayVersion\"");
        line(s, "    MessageBox MB_ICONSTOP \"Version $0 of " + nsisText(plan.appName) +
                    " is installed in $installedFolder, newer than this installer's " + nsisText(plan.appVersion) +
                    ". Uninstall it first to go back to this version.\" /SD IDOK");
        line(s, "    SetErrorLevel " + std::to_string(kExitNewerInstalled));
        line(s, "    Quit");
    }
    line(s, "  versionChecked:");
    if (plan.allUsers) line(s, std::string("  SetRegView ") + (plan.wide ? "64" : "32"));
    // /D= sets the folder before this runs; without it an installed copy's
    // folder is the default, unless that copy is of the other width, whose
    // Program Files folder is not this one's.
    line(s, "  StrCmp $INSTDIR \"\" 0 folderChosen");
    line(s, "  StrCmp $installedElsewhere \"\" 0 +2");
    line(s, "  StrCpy $INSTDIR $installedFolder");
    line(s, "  StrCmp $INSTDIR \"\" 0 folderChosen");
    line(s, std::string("  StrCpy $INSTDIR \"") +
                (plan.allUsers ? (plan.wide ? "$PROGRAMFILES64" : "$PROGRAMFILES") : "$LOCALAPPDATA\\Programs") + "\\" +
                nsisText(plan.folderName) + "\"");
    line(s, "  folderChosen:");
    line(s, "FunctionEnd");
    line(s, "");
}

// The chosen folder's checks, before anything is written: $R9 gets "" when it
// may be used, else the message that says why not.
// The longest path under the install folder: the distribution's files and
// the uninstaller, each under its folders.
InstallFolderLimit folderLimit(const InstallerPlan& plan) {
    std::vector<std::string> files;
    for (const InstallerFile& file : plan.files) files.push_back(file.target);
    files.push_back(kUninstallerName);
    return installFolderLimit(files, plan.folders);
}

// checkFolder's first step: ";" separates the class path's entries, so it
// cannot stand in the folder that the entries lie in.
void writeSeparatorCheck(const InstallerPlan& plan, std::string* s) {
    const std::string separators = classPathSeparators();
    line(s, "  StrCpy $1 0");
    line(s, "  nextCharacter:");
    line(s, "    StrCpy $2 \"$INSTDIR\" 1 $1");
    line(s, "    StrCmp $2 \"\" separatorsChecked");
    line(s, "    IntOp $1 $1 + 1");
    for (size_t i = 0; i < separators.size(); ++i) {
        const bool last = i + 1 == separators.size();
        line(s, "    StrCmp $2 " + nsisQuoted(std::string(1, separators[i])) + " holdsSeparator " +
                    (last ? "nextCharacter" : "0"));
    }
    line(s, "  holdsSeparator:");
    line(s, "    StrCpy $R9 \"The folder $INSTDIR holds " + nsisText("\"" + separators + "\"") +
                ", which separates the entries of the class path: " + nsisText(plan.appName) +
                " could not find its files there. Choose a folder without " + nsisText("\"" + separators + "\"") +
                ".\"");
    line(s, "    Return");
    line(s, "  separatorsChecked:");
}

// checkFolder's second step: the longest installed path, and the open
// command of a file association, which is cut at the string limit once
// $INSTDIR is in it.
void writeLengthCheck(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    const InstallFolderLimit limit = folderLimit(plan);
    line(s, "  StrLen $0 \"$INSTDIR\"");
    line(s, "  IntCmp $0 " + std::to_string(limit.longest) + " 0 0 folderTooLong");
    if (plan.associations.empty()) {
        line(s, "  Goto lengthChecked");
    } else {
        line(s, "  StrLen $0 \"" + openCommand(names) + "\"");
        line(s, "  IntCmp $0 " + std::to_string(kNsisStringLimit) + " lengthChecked lengthChecked 0");
    }
    line(s, "  folderTooLong:");
    line(s,
         "    StrCpy $R9 \"The folder $INSTDIR is too long a path: " + nsisText(limit.path) +
             " in it, or a file association's command line, would pass what Windows allows. Choose a shorter one.\"");
    line(s, "    Return");
    line(s, "  lengthChecked:");
}

// checkFolder's last step: a folder that holds files is this application's
// recorded one or no place for it.
void writeEmptyFolderCheck(const InstallerPlan& plan, std::string* s) {
    line(s, "  StrCmp $INSTDIR $installedFolder folderChecked");
    line(s, "  FindFirst $0 $1 \"$INSTDIR\\*\"");
    line(s, "  nextEntry:");
    line(s, "    StrCmp $1 \"\" folderEmpty");
    line(s, "    StrCmp $1 \".\" +3");
    line(s, "    StrCmp $1 \"..\" +2");
    line(s, "    Goto folderHoldsFiles");
    line(s, "    FindNext $0 $1");
    line(s, "    Goto nextEntry");
    line(s, "  folderHoldsFiles:");
    line(s, "    FindClose $0");
    line(s, "    StrCpy $R9 \"The folder $INSTDIR holds files and no installation of " + nsisText(plan.appName) +
                ": its files could be overwritten and then removed with it. Choose an empty or new folder.\"");
    line(s, "    Return");
    line(s, "  folderEmpty:");
    line(s, "  FindClose $0");
    line(s, "  folderChecked:");
}

void writeFolderCheck(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    line(s, "Function checkFolder");
    line(s, "  StrCpy $R9 \"\"");
    writeSeparatorCheck(plan, s);
    writeLengthCheck(plan, names, s);
    writeEmptyFolderCheck(plan, s);
    line(s, "FunctionEnd");
    line(s, "");
    line(s, "Function leaveFolderPage");
    line(s, "  Call checkFolder");
    line(s, "  StrCmp $R9 \"\" folderAccepted");
    line(s, "    MessageBox MB_ICONSTOP $R9");
    line(s, "    Abort");
    line(s, "  folderAccepted:");
    line(s, "FunctionEnd");
    line(s, "");
    line(s, "Function runApplication");
    line(s, "  SetOutPath \"$INSTDIR\"");
    line(s, "  Exec \"$\\\"" + names.launcher + "$\\\"\"");
    line(s, "FunctionEnd");
    line(s, "");
}

// The recorded copy goes through its own uninstaller, run in place for its
// folder, before this one's files go in: the copy stored under the upgrade id
// (for all users in the Program Files of the copy's width), which only
// administrators can have written there, while the install folder may be one
// that users can write (/D=C:\Apps); the install folder's own for a copy that
// stored none.
void writeOldCopyRemoval(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    line(s, "  StrCmp $installedFolder \"\" oldCopyRemoved");
    writeRunningCheck(plan, "$installedLauncher", "", s);
    line(s, "  StrCpy $3 \"" + names.storeRoot + "\"");
    if (plan.allUsers) {
        line(s, "  StrCmp $installedElsewhere \"\" +2");
        line(s, "  StrCpy $3 \"" + storeRootFor(true, !plan.wide) + "\"");
    }
    line(s, "  StrCpy $1 \"$3\\" + plan.upgradeId + "\"");
    line(s, "  StrCpy $2 \"$1\\" + std::string(kUninstallerName) + "\"");
    line(s, "  IfFileExists $2 oldUninstallerFound");
    line(s, "  StrCpy $2 \"$installedFolder\\" + std::string(kUninstallerName) + "\"");
    line(s, "  IfFileExists $2 0 oldCopyRemoved");
    line(s, "  oldUninstallerFound:");
    line(s, "  ClearErrors");
    line(s, "  ExecWait '\"$2\" /S _?=$installedFolder' $0");
    line(s, "  IfErrors oldUninstallFailed");
    line(s, "  IntCmp $0 0 0 oldUninstallFailed oldUninstallFailed");
    // Run in place (_?=), the old uninstaller leaves itself behind where it cannot move its file.
    line(s, "  Delete $2");
    line(s, "  RMDir $1");
    line(s, "  RMDir $3");
    line(s, "  RMDir \"$installedFolder\"");
    line(s, "  Goto oldCopyRemoved");
    line(s, "  oldUninstallFailed:");
    line(s, "    MessageBox MB_ICONSTOP \"The uninstaller of the installed " + nsisText(plan.appName) +
                " in $installedFolder failed (exit code $0); nothing was installed.\" /SD IDOK");
    line(s, "    SetErrorLevel " + std::to_string(kExitOldUninstall));
    line(s, "    Quit");
    line(s, "  oldCopyRemoved:");
}

// The programs list's entry for the installed copy, which is also its record.
void writeProgramsEntry(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    const std::string write = "  WriteRegStr " + names.root + " " + names.key + " ";
    line(s, write + "\"DisplayName\" " + nsisQuoted(plan.appName));
    line(s, write + "\"DisplayVersion\" " + nsisQuoted(plan.appVersion));
    line(s, write + "\"Publisher\" " + nsisQuoted(plan.publisher));
    line(s, write + "\"DisplayIcon\" \"" + names.launcher + ",0\"");
    line(s, write + "\"InstallLocation\" \"$INSTDIR\"");
    // The stored copy too, which NSIS runs through a copy of itself in the
    // temporary folder, for the recorded folder (un.onInit): for all users
    // the programs list starts it elevated, and only administrators write
    // where it is.
    line(s, write + "\"UninstallString\" \"$\\\"" + names.storedUninstaller + "$\\\"\"");
    // _?= runs it in place, so that it waits; the folder is the rest of the line, as it stands.
    line(s, write + "\"QuietUninstallString\" \"$\\\"" + names.storedUninstaller + "$\\\" /S _?=$INSTDIR\"");
    const std::string writeNumber = "  WriteRegDWORD " + names.root + " " + names.key + " ";
    line(s, writeNumber + "\"EstimatedSize\" " + std::to_string((plan.installedBytes + 1023) / 1024));
    const std::vector<std::string> numbers = versionNumbers(plan.productVersion);
    for (size_t i = 0; i < 4; ++i) line(s, writeNumber + "\"" + kVersionValues[i] + "\" " + numbers[i]);
    line(s, writeNumber + "\"NoModify\" 1");
    line(s, writeNumber + "\"NoRepair\" 1");
}

void writeAssociations(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    for (const FileAssociation& association : plan.associations) {
        const std::string progId = progIdFor(plan.upgradeId, association.extension);
        const std::string extensionKey = classesKey("." + association.extension);
        const std::string write = "  WriteRegStr " + names.root + " ";
        line(s, write + extensionKey + " \"\" " + nsisQuoted(progId));
        line(s, write + classesKey("." + association.extension + "\\OpenWithProgids") + " " + nsisQuoted(progId) +
                    " \"\"");
        line(s, write + classesKey(progId) + " \"\" " + nsisQuoted(association.description));
        line(s, write + classesKey(progId + "\\DefaultIcon") + " \"\" \"" + names.launcher + ",0\"");
        line(s, write + classesKey(progId + "\\shell\\open\\command") + " \"\" \"" + openCommand(names) + "\"");
    }
    // Explorer reads the associations again.
    if (!plan.associations.empty()) line(s, "  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'");
}

// The environment key whose Path value holds the user's (or the system's) PATH.
std::string environmentKey(const InstallerPlan& plan) {
    return plan.allUsers ? "HKLM \"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment\""
                         : "HKCU \"Environment\"";
}

// The launcher's folder, as NSIS text.
std::string launcherFolder(const InstallerPlan& plan) {
    const size_t slash = plan.command.launcher.rfind('/');
    return slash == std::string::npos ? "$INSTDIR" : underInstallFolder(plan.command.launcher.substr(0, slash));
}

// Appends the launcher's folder to PATH and records the entry in the
// programs-list entry for the uninstaller. NSIS strings hold
// ${NSIS_MAX_STRLEN} characters: a longer PATH reads as an error (and one
// that would grow past it could not be written whole), so it is left as it
// is, the finish page says so and /S ends with kExitPathTooLong.
void writePathEntry(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    const std::string environment = environmentKey(plan);
    const std::string folder = launcherFolder(plan);
    line(s,
         "  StrCpy $finishText \"$(^NameDA) has been installed on your computer.$\\r$\\n$\\r$\\nClick Finish to "
         "close Setup.\"");
    line(s, "  ClearErrors");
    line(s, "  ReadRegStr $R0 " + environment + " \"Path\"");
    line(s, "  IfErrors 0 pathRead");
    // Absent, or too long to read: only a value of that name tells them apart.
    line(s, "    StrCpy $R1 0");
    line(s, "  pathFind:");
    line(s, "    ClearErrors");
    line(s, "    EnumRegValue $R2 " + environment + " $R1");
    line(s, "    IfErrors pathAbsent");
    line(s, "    StrCmp $R2 \"\" pathAbsent");
    line(s, "    StrCmp $R2 \"Path\" pathTooLong");
    line(s, "    IntOp $R1 $R1 + 1");
    line(s, "    Goto pathFind");
    line(s, "  pathAbsent:");
    line(s, "    StrCpy $R0 \"\"");
    line(s, "  pathRead:");
    line(s, "  StrLen $R1 $R0");
    line(s, "  StrLen $R2 \"" + folder + "\"");
    line(s, "  IntOp $R1 $R1 + $R2");
    line(s, "  IntOp $R1 $R1 + 1");
    line(s, "  IntCmp $R1 ${NSIS_MAX_STRLEN} pathTooLong 0 pathTooLong");
    // Always after a separator of its own, also after a PATH that ends in
    // one: taking the entry and that separator out gives the PATH back as it was.
    line(s, "  StrCmp $R0 \"\" pathAlone");
    line(s, "  WriteRegExpandStr " + environment + " \"Path\" \"$R0;" + folder + "\"");
    line(s, "  Goto pathWritten");
    line(s, "  pathAlone:");
    line(s, "  WriteRegExpandStr " + environment + " \"Path\" \"" + folder + "\"");
    line(s, "  pathWritten:");
    line(s, "  WriteRegStr " + names.root + " " + names.key + " \"PathEntry\" \"" + folder + "\"");
    line(s, "  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 \"STR:Environment\" /TIMEOUT=5000");
    line(s, "  Goto pathDone");
    line(s, "  pathTooLong:");
    line(s,
         "  StrCpy $finishText \"$finishText$\\r$\\n$\\r$\\nPATH was not changed: it is longer than this "
         "installer can write back whole (${NSIS_MAX_STRLEN} characters). Add " +
             folder + " to it yourself.\"");
    line(s, "  DetailPrint \"PATH was not changed: it is longer than ${NSIS_MAX_STRLEN} characters\"");
    line(s, "  SetErrorLevel " + std::to_string(kExitPathTooLong));
    line(s, "  pathDone:");
}

// Removes the one entry the installer recorded from PATH, every other entry
// (empty ones too) kept in its place; a PATH now too long to read whole is
// left alone.
void writePathRemoval(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    const std::string environment = environmentKey(plan);
    line(s, "  ReadRegStr $R0 " + names.root + " " + names.key + " \"PathEntry\"");
    line(s, "  StrCmp $R0 \"\" pathKept");
    line(s, "  ClearErrors");
    line(s, "  ReadRegStr $R1 " + environment + " \"Path\"");
    line(s, "  IfErrors pathKept");
    line(s, "  StrCpy $R2 \"\"");  // PATH without the entry
    line(s, "  StrCpy $R3 \"\"");  // the entry being read
    line(s, "  StrCpy $R4 0");     // the index in PATH
    line(s, "  StrCpy $R5 0");     // 1 once the entry is out
    line(s, "  StrCpy $R7 0");     // the entries kept
    line(s, "  pathNext:");
    line(s, "    StrCpy $R6 $R1 1 $R4");
    line(s, "    StrCmp $R6 \";\" pathEntryEnd");
    line(s, "    StrCmp $R6 \"\" pathEntryEnd");
    line(s, "    StrCpy $R3 \"$R3$R6\"");
    line(s, "    IntOp $R4 $R4 + 1");
    line(s, "    Goto pathNext");
    line(s, "  pathEntryEnd:");
    line(s, "    StrCmp $R5 1 pathKeepEntry");
    line(s, "    StrCmp $R3 $R0 0 pathKeepEntry");
    line(s, "    StrCpy $R5 1");
    line(s, "    Goto pathEntryDone");
    line(s, "  pathKeepEntry:");
    line(s, "    StrCmp $R7 0 0 +3");
    line(s, "    StrCpy $R2 $R3");
    line(s, "    Goto +2");
    line(s, "    StrCpy $R2 \"$R2;$R3\"");
    line(s, "    IntOp $R7 $R7 + 1");
    line(s, "  pathEntryDone:");
    line(s, "    StrCmp $R6 \"\" pathJoined");
    line(s, "    StrCpy $R3 \"\"");
    line(s, "    IntOp $R4 $R4 + 1");
    line(s, "    Goto pathNext");
    line(s, "  pathJoined:");
    line(s, "  StrCmp $R5 1 0 pathKept");
    line(s, "  StrCmp $R2 \"\" 0 +3");
    line(s, "  DeleteRegValue " + environment + " \"Path\"");
    line(s, "  Goto +2");
    line(s, "  WriteRegExpandStr " + environment + " \"Path\" $R2");
    line(s, "  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 \"STR:Environment\" /TIMEOUT=5000");
    line(s, "  pathKept:");
}

void writeInstallSection(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    line(s, "Section \"Install\"");
    line(s, "  Call checkFolder");
    line(s, "  StrCmp $R9 \"\" +4");
    line(s, "    MessageBox MB_ICONSTOP $R9 /SD IDOK");
    line(s, "    SetErrorLevel " + std::to_string(kExitFolderRefused));
    line(s, "    Quit");
    writeOldCopyRemoval(plan, names, s);
    line(s, "  SetOutPath \"$INSTDIR\"");
    for (const std::string& folder : plan.folders) line(s, "  CreateDirectory " + quotedUnderInstallFolder(folder));
    for (const InstallerFile& file : plan.files) {
        line(s, "  File \"/oname=" + underInstallFolder(file.target) + "\" " + nsisQuoted(file.source));
    }
    line(s, "  WriteUninstaller \"" + names.uninstaller + "\"");
    line(s, "  CreateDirectory \"" + names.store + "\"");
    line(s, "  WriteUninstaller \"" + names.storedUninstaller + "\"");
    // The shortcuts start the launcher bare, in the install folder: the start
    // file gives it the start command, so the shortcut holds no arguments.
    line(s, "  SetOutPath \"$INSTDIR\"");
    if (plan.menuShortcut && !plan.menuGroup.empty()) line(s, "  CreateDirectory \"" + names.menuFolder + "\"");
    for (const std::string& shortcut : names.shortcuts) {
        line(s, "  CreateShortcut \"" + shortcut + "\" \"" + names.launcher + "\" \"\" \"" + names.launcher +
                    "\" 0 SW_SHOWNORMAL \"\" " + nsisQuoted(plan.appName));
    }
    writeAssociations(plan, names, s);
    writeProgramsEntry(plan, names, s);
    if (plan.addToPath) writePathEntry(plan, names, s);
    line(s, "SectionEnd");
}

// The running uninstaller's own file, which Windows cannot delete, out of
// its folder: renamed into the temporary folder (MoveFileEx without a copy,
// which Windows allows for a running program's file within its volume) and
// deleted at the next restart where the uninstaller may ask for that (as an
// administrator). Where it cannot be renamed (the temporary folder on another
// volume) it stays, and so does its folder: no deletion is scheduled for its
// place, where the next install writes an uninstaller that must outlive a
// restart. NSIS's own copy in the temporary folder (~nsuN.tmp\Un.exe, which
// the programs list's command runs) stays in its place, which NSIS's next
// uninstaller takes again: renamed, it would be one more file left for good
// at each uninstall.
void writeOwnFileRemoval(std::string* s) {
    line(s, "  StrLen $1 \"" + std::string(kNsisCopyFolder) + "\"");
    line(s, "  StrCpy $1 \"$EXEDIR\" $1");
    line(s, "  StrCmp $1 \"" + std::string(kNsisCopyFolder) + "\" ownFileGone");
    line(s, "  IfFileExists \"$EXEPATH\" 0 ownFileGone");
    line(s, "  GetTempFileName $1");
    line(s, "  System::Call 'kernel32::MoveFileExW(w \"$EXEPATH\", w r1, i 1) i .r2'");  // MOVEFILE_REPLACE_EXISTING
    line(s, "  IntCmp $2 0 ownFileKept");
    line(s, "    System::Call 'kernel32::MoveFileExW(w r1, p 0, i 4)'");  // MOVEFILE_DELAY_UNTIL_REBOOT
    line(s, "    Goto ownFileGone");
    line(s, "  ownFileKept:");
    line(s, "    Delete $1");
    line(s, "  ownFileGone:");
}

// The installed files, each deleted. One that another program holds (a
// virus scanner, an indexer, a process the application started) cannot be:
// the uninstaller asks for it to be closed and, under /S or when the user
// cancels, ends with kExitAborted before the folders, the entry and its own
// copies go, so that the same command finishes the uninstall later (a file
// already gone is no error then).
void writeFileRemoval(const InstallerPlan& plan, std::string* s) {
    line(s, "  deleteFiles:");
    line(s, "  ClearErrors");
    for (auto file = plan.files.rbegin(); file != plan.files.rend(); ++file) {
        line(s, "  Delete " + quotedUnderInstallFolder(file->target));
    }
    line(s, "  IfErrors 0 filesDeleted");
    line(s, "    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \"A file of " + nsisText(plan.appName) +
                " in $INSTDIR is held by another program and could not be removed. Close that program, then "
                "choose Retry.\" /SD IDCANCEL IDRETRY deleteFiles");
    line(s, "    SetErrorLevel " + std::to_string(kExitAborted));
    line(s, "    Quit");
    line(s, "  filesDeleted:");
}

void writeUninstallSection(const InstallerPlan& plan, const ScriptNames& names, std::string* s) {
    line(s, "Function un.onInit");
    line(s, std::string("  StrCpy $") + kNothingVariable + " \"\"");
    line(s, "  SetShellVarContext " + names.context);
    if (plan.wide) line(s, "  SetRegView 64");
    // Started without _?= (as UninstallString starts it, or by a double
    // click), the stored copy runs NSIS's copy of itself for its own folder,
    // which holds no installation: the recorded one is meant. Without a
    // record there is nothing but the stored copy itself to remove.
    line(s, "  StrCmp $INSTDIR \"" + names.store + "\" 0 folderKnown");
    line(s, "  ReadRegStr $0 " + names.root + " " + names.key + " \"InstallLocation\"");
    line(s, "  StrCmp $0 \"\" folderKnown");
    line(s, "  StrCpy $INSTDIR $0");
    line(s, "  folderKnown:");
    line(s, "FunctionEnd");
    line(s, "");
    line(s, "Section \"Uninstall\"");
    writeRunningCheck(plan, names.launcher, "un_", s);
    writeFileRemoval(plan, s);
    // Without /r: a folder that still holds the user's own files stays.
    for (auto folder = plan.folders.rbegin(); folder != plan.folders.rend(); ++folder) {
        line(s, "  RMDir " + quotedUnderInstallFolder(*folder));
    }
    for (const std::string& shortcut : names.shortcuts) line(s, "  Delete \"" + shortcut + "\"");
    if (plan.menuShortcut && !plan.menuGroup.empty()) line(s, "  RMDir \"" + names.menuFolder + "\"");
    // Only what this installer registered: an extension that another program took since keeps its owner.
    for (const FileAssociation& association : plan.associations) {
        const std::string progId = progIdFor(plan.upgradeId, association.extension);
        const std::string extensionKey = classesKey("." + association.extension);
        const std::string openWith = classesKey("." + association.extension + "\\OpenWithProgids");
        line(s, "  DeleteRegValue " + names.root + " " + openWith + " " + nsisQuoted(progId));
        line(s, "  DeleteRegKey /ifempty " + names.root + " " + openWith);
        line(s, "  ReadRegStr $0 " + names.root + " " + extensionKey + " \"\"");
        line(s, "  StrCmp $0 " + nsisQuoted(progId) + " 0 +2");
        line(s, "    DeleteRegValue " + names.root + " " + extensionKey + " \"\"");
        line(s, "  DeleteRegKey /ifempty " + names.root + " " + extensionKey);
        line(s, "  DeleteRegKey " + names.root + " " + classesKey(progId));
    }
    if (!plan.associations.empty()) line(s, "  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'");
    if (plan.addToPath) writePathRemoval(plan, names, s);
    line(s, "  DeleteRegKey " + names.root + " " + names.key);
    // One of the two is the running program's file (or neither, for NSIS's
    // copy in the temporary folder), which stays.
    line(s, "  Delete \"" + names.uninstaller + "\"");
    line(s, "  Delete \"" + names.storedUninstaller + "\"");
    writeOwnFileRemoval(s);
    // Windows removes no folder that a process has as its current one: run in
    // place, the uninstaller has its caller's, which may be one of these.
    line(s, "  SetOutPath \"$TEMP\"");
    line(s, "  RMDir \"" + names.store + "\"");
    line(s, "  RMDir \"" + names.storeRoot + "\"");
    line(s, "  RMDir \"$INSTDIR\"");
    line(s, "SectionEnd");
}

}  // namespace

std::string folderNameFor(const std::string& appName) {
    std::string name;
    for (char c : appName) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string("<>:\"/\\|?*").find(c) != std::string::npos ||
            classPathSeparators().find(c) != std::string::npos) {
            continue;
        }
        name.push_back(c);
    }
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    name.erase(0, first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return name;
}

bool productVersionFor(const std::string& version, std::string* productVersion) {
    std::vector<unsigned long> numbers;
    size_t i = 0;
    while (numbers.size() < 4 && i < version.size() && version[i] >= '0' && version[i] <= '9') {
        unsigned long number = 0;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9') {
            number = number * 10 + static_cast<unsigned long>(version[i] - '0');
            if (number > 65535) return false;
            ++i;
        }
        numbers.push_back(number);
        // A dot goes on to the next number only when a digit follows it.
        if (i + 1 < version.size() && version[i] == '.' && version[i + 1] >= '0' && version[i + 1] <= '9') {
            ++i;
        } else {
            break;
        }
    }
    if (numbers.empty()) return false;
    numbers.resize(4, 0);
    *productVersion = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) +
                      "." + std::to_string(numbers[3]);
    return true;
}

namespace {

// The plan's texts, and the names that become folders.
bool checkPlanNames(const InstallerPlan& plan, std::string* error) {
    if (plan.appName.empty()) return fail(error, "the application's name is empty");
    if (plan.appVersion.empty()) return fail(error, "the application's version is empty");
    if (plan.publisher.empty()) return fail(error, "the publisher is empty");
    for (const PlanText& text : planTexts(plan)) {
        if (!isUtf8(text.value)) return fail(error, std::string(text.what) + " is not valid UTF-8");
        // NSIS would cut a longer string without a word, in the registry's programs list too.
        if (utf16Length(text.value) > kNsisStringLimit) {
            return fail(error, std::string(text.what) + " is longer than " + std::to_string(kNsisStringLimit) +
                                   " characters, the most an installer's string holds");
        }
    }
    if (!checkEntryName(plan.folderName, true, "the install folder's name", error)) return false;
    if (plan.folderName.find_first_of(classPathSeparators()) != std::string::npos) {
        return fail(error, "the install folder's name holds \"" + classPathSeparators() +
                               "\", which would split the class path");
    }
    if (!plan.menuGroup.empty() && !checkEntryName(plan.menuGroup, true, "the Start-menu folder's name", error)) {
        return false;
    }
    return true;
}

// The upgrade id and the compressor.
bool checkPlanChoices(const InstallerPlan& plan, std::string* error) {
    std::string canonical;
    if (!parseBracedUuid(plan.upgradeId, &canonical)) {
        return fail(error, "the upgrade id \"" + plan.upgradeId +
                               "\" is not a GUID in braces ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})");
    }
    bool knownCompressor = false;
    for (const char* compressor : kCompressors) knownCompressor = knownCompressor || plan.compressor == compressor;
    if (!knownCompressor) return fail(error, "unknown compressor \"" + plan.compressor + "\" (lzma, zlib or bzip2)");
    return true;
}

// The file associations: each extension once, in the characters a file
// type's name may hold.
bool checkPlanAssociations(const InstallerPlan& plan, std::string* error) {
    std::set<std::string> extensions;
    for (const FileAssociation& association : plan.associations) {
        const std::string& extension = association.extension;
        if (!checkFileExtension(extension, error)) return false;
        if (!extensions.insert(lowerCase(extension)).second) {
            return fail(error, "the file extension \"" + extension + "\" is associated twice");
        }
        if (!isUtf8(association.description)) {
            return fail(error, "the description of \"" + extension + "\" is not valid UTF-8");
        }
    }
    return true;
}

// The files: UTF-8 names, none where the uninstaller goes, and the launcher
// among them.
bool checkPlanFiles(const InstallerPlan& plan, std::string* error) {
    std::set<std::string> targets;
    for (const InstallerFile& file : plan.files) {
        if (!isUtf8(file.target)) return fail(error, "the file name " + file.target + " is not valid UTF-8");
        if (lowerCase(file.target) == lowerCase(kUninstallerName)) {
            return fail(error, std::string("the distribution holds a file named ") + kUninstallerName +
                                   ", where the uninstaller goes");
        }
        targets.insert(lowerCase(file.target));
    }
    if (targets.count(lowerCase(plan.command.launcher)) == 0) {
        return fail(error, "the launcher " + plan.command.launcher + " is not among the distribution's files");
    }
    return true;
}

// The Start-menu shortcut's path, for a user name of 20 characters: a link
// that Windows cannot write fails the MSI's install and is missing after
// NSIS's. The desktop's is shorter than the install folder's paths.
bool checkShortcutPaths(const InstallerPlan& plan, std::string* error) {
    if (!plan.menuShortcut) return true;
    const auto fits = [&](const std::string& path, size_t limit) {
        return utf16Length(path) <= limit ||
               fail(error, "the shortcut's path " + path + " would pass the " + std::to_string(limit) +
                               " characters Windows allows (for a user name of 20 characters); shorten the folder "
                               "name or the Start-menu folder's");
    };
    std::string menu = longestMenuFolder(plan.allUsers);
    if (!plan.menuGroup.empty()) {
        menu += "\\" + plan.menuGroup;
        if (!fits(menu, kWindowsFolderPathLimit)) return false;
    }
    return fits(menu + "\\" + plan.folderName + ".lnk", kWindowsFilePathLimit);
}

// The longest installed path in the default folder, for a user name of 20
// characters.
bool checkPlanPaths(const InstallerPlan& plan, std::string* error) {
    const InstallFolderLimit limit = folderLimit(plan);
    const std::string folder = longestDefaultFolder(plan.allUsers, plan.wide, plan.folderName);
    if (utf16Length(folder) > limit.longest) {
        return fail(error, "the installed path " + folder + "\\" + limit.path + " would pass the " +
                               std::to_string(limit.pathLimit) +
                               " characters Windows allows (in the default folder, for a user name of 20 "
                               "characters); shorten the distribution's paths or the folder name");
    }
    return checkShortcutPaths(plan, error);
}

}  // namespace

bool checkInstallerPlan(const InstallerPlan& plan, std::string* error) {
    return checkPlanNames(plan, error) && checkPlanChoices(plan, error) && checkPlanAssociations(plan, error) &&
           checkPlanFiles(plan, error) && checkPlanPaths(plan, error);
}

std::string classPathSeparators() {
    const TargetConventions& windows = windowsConventions();
    std::string separators(1, windows.commandLineClassPathSeparator);
    for (const char* c = windows.vmClassPathSeparator; *c != '\0'; ++c) {
        if (separators.find(*c) == std::string::npos) separators.push_back(*c);
    }
    return separators;
}

std::vector<PlanText> planTexts(const InstallerPlan& plan) {
    return {{"the application's name", plan.appName},
            {"the version", plan.appVersion},
            {"the publisher", plan.publisher},
            {"the copyright", plan.copyright},
            {"the folder name", plan.folderName}};
}

std::string progIdFor(const std::string& upgradeId, const std::string& extension) {
    // The upgrade id's first eight digits keep one application's types apart from another's.
    return "tailpack." + upgradeId.substr(1, 8) + "." + lowerCase(extension);
}

std::vector<std::pair<std::string, std::string>> installerVersionStrings(const InstallerPlan& plan) {
    return {{"ProductName", plan.appName},    {"ProductVersion", plan.appVersion},
            {"FileVersion", plan.appVersion}, {"FileDescription", plan.appName + " installer"},
            {"CompanyName", plan.publisher},  {"LegalCopyright", plan.copyright}};
}

std::string installerScript(const InstallerPlan& plan) {
    const ScriptNames names = scriptNames(plan);
    std::string s;
    writeHeader(plan, &s);
    writeInitFunction(plan, names, &s);
    writeFolderCheck(plan, names, &s);
    writeInstallSection(plan, names, &s);
    line(&s, "");
    writeUninstallSection(plan, names, &s);
    return s;
}
