// `tailpack installer`: a Windows setup program, built with makensis, that
// installs a distribution of `tailpack bundle` and starts its launcher from a
// Start-menu shortcut without arguments: the distribution's start file gives
// the launcher its start command.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "formats/failure.h"
#include "formats/pe/pe_icon_file.h"
#include "formats/pe/pe_resources.h"
#include "formats/pe_image.h"
#include "runtime/runtime_name_override.h"
#include "tail/tail_marker.h"
#include "text/utf16_text.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/dist/start_record.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/tree_size.h"
#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/installer/installer_script.h"
#include "tools/tailpack/installer/makensis.h"
#include "tools/tailpack/installer/upgrade_id.h"
#include "tools/tailpack/wrapper/input_layout.h"
#include "tools/tailpack/wrapper/wrapper_view.h"

namespace fs = std::filesystem;

namespace {

const char kDescription[] =
    "Builds OUT.exe, a Windows installer (NSIS, made by makensis) for DIST, a distribution that\n"
    "`tailpack bundle` made with the Windows launcher. The installer:\n"
    "  - shows the license (--license-file), the folder, the progress and a last page that can\n"
    "    run the application; its pages follow the screen's DPI and name the publisher;\n"
    "  - copies DIST's files (all but start-command.txt) into %LOCALAPPDATA%\\Programs\\FOLDER\n"
    "    without asking for elevation, or with --all-users into Program Files as administrator\n"
    "    (the 64-bit Program Files and registry view for a 64-bit launcher);\n"
    "  - makes a Start-menu shortcut FOLDER.lnk (and one on the desktop with --desktop-shortcut;\n"
    "    for a command-line tool, bundled with --console, none in the Start menu unless --menu-shortcut)\n"
    "    that starts the launcher, with its icon, in the install folder and without arguments:\n"
    "    the launcher reads its start command from BrindleApps/StartArguments, so the application\n"
    "    starts with no console and the shortcut has no length limit;\n"
    "  - registers the file associations given, opening a file with the application;\n"
    "  - adds the application to the installed-programs list under its upgrade id, which records\n"
    "    the folder and the version, and writes Uninstall.exe, which removes exactly the files,\n"
    "    shortcuts, associations and entry it installed; the entry's QuietUninstallString runs\n"
    "    a copy of it kept outside the install folder, which waits until the folder is gone and\n"
    "    ends with 0, or 5 while the application runs;\n"
    "  - runs silently with /S; /D=FOLDER (last, unquoted) chooses the folder.\n"
    "An installed copy (found by the upgrade id alone) is upgraded in its recorded folder, or,\n"
    "with /D= another one, removed by its own uninstaller first; a running copy is asked to close.\n"
    "The installer refuses a newer installed version (unless --allow-downgrade), a folder that\n"
    "holds files but no copy of this application, a folder with \";\" and one too long for the\n"
    "paths it would hold. Its exit codes under /S: 0 done, 1 cancelled, 2 aborted, 3 folder\n"
    "refused, 4 newer version installed, 5 application running, 6 the installed version's\n"
    "uninstaller failed.\n"
    "The installer shows the launcher's icon and carries a version block with the application's\n"
    "name and version. OUT is written whole or not at all.\n";

const char kClosing[] =
    "Order for signed files: stamp the launcher, give it its tail (write or bundle), sign it;\n"
    "build the installer from that distribution, then sign the installer last (--sign-command\n"
    "does that, and signs the uninstaller inside it first). A launcher without\n"
    "a wrapper tail, or with its tail after its signature, is refused. The name setup.exe is\n"
    "refused: Windows loads compatibility shims into a program of that name (other names are safe:\n"
    "the installer's manifest states its execution level, so Windows does not guess from a name\n"
    "with setup or install in it).\n";

// What the command line gives.
struct InstallerArguments {
    std::string dist;
    std::string out;
    std::optional<std::string> appName;
    std::optional<std::string> appVersion;
    std::optional<std::string> publisher;
    std::optional<std::string> vendor;
    std::optional<std::string> copyright;
    std::optional<std::string> folderName;
    bool allUsers = false;
    bool desktopShortcut = false;
    bool menuShortcut = false;
    bool addToPath = false;
    std::string menuGroup;
    std::optional<std::string> licenseFile;
    std::vector<std::string> fileAssociations;
    std::optional<std::string> upgradeId;
    bool allowDowngrade = false;
    std::optional<std::string> signCommand;
    std::string compressor = kCompressors[0];
    std::string makensis = "makensis";
    std::optional<std::string> script;
};

// Windows names: each component one that Windows can hold, and no two
// paths that differ only in case, which Windows does not tell apart.
EntryCheck windowsEntries() {
    auto seen = std::make_shared<std::set<std::string>>();
    return [seen](const std::string& relative, std::string* error) {
        for (const fs::path& component : fs::path(relative)) {
            std::string problem;
            if (!checkEntryName(component.string(), true, "the distribution's entry", &problem)) {
                return fail(error, problem + " (in " + relative + ")");
            }
        }
        return seen->insert(lowerCase(relative)).second ||
               fail(error, "two entries of the distribution differ only in case: " + relative);
    };
}

// A string of the launcher's version block, without its slot's padding; empty when unstamped.
std::string stampedString(const std::vector<unsigned char>& file, const std::string& key) {
    PeImage image;
    std::vector<VersionInfo> blocks;
    std::string ignored;
    if (!readPeImage(file, &image, &ignored) || !readVersionBlocks(file, image, &blocks, &ignored)) return "";
    for (const VersionInfo& info : blocks) {
        for (const VersionString& string : info.strings) {
            if (utf8FromUtf16(string.key) != key) continue;
            std::string value = utf8FromUtf16(string.value);
            const size_t first = value.find_first_not_of(' ');
            if (first == std::string::npos) return "";
            return value.substr(first, value.find_last_not_of(' ') - first + 1);
        }
    }
    return "";
}

// Read: the license shown before the folder page, as makensis reads it.
bool readLicense(const InstallerArguments& args, InstallerPlan* plan, StagingExtras* extras, CommandFailure* failure) {
    if (!args.licenseFile) return true;
    std::string error;
    if (!readFileBytes(*args.licenseFile, &extras->license, &error)) {
        return runFailure(failure, "the license: " + error);
    }
    if (!licenseForMakensis(&extras->license, &plan->licenseFile)) {
        return runFailure(failure, "the license " + *args.licenseFile + " is neither RTF nor UTF-8 text");
    }
    return true;
}

// Parse: the name of OUT.
bool checkOutName(const std::string& outName, CommandFailure* failure) {
    if (!endsWithExe(outName)) return usageFailure(failure, "OUT must be a file name ending in .exe");
    if (lowerCase(outName) == "setup.exe") {
        return usageFailure(failure,
                            "Windows loads compatibility shims into a program named setup.exe; choose another name");
    }
    return true;
}

// Read: the start command that `bundle` recorded in DIST, for Windows.
bool readStartCommand(const fs::path& dist, StartScriptPlan* command, CommandFailure* failure) {
    std::string error;
    if (!readDistributionRecord(dist, true, command, &error)) return runFailure(failure, error);
    // A bare launcher starts nothing without its start file (a distribution of an older bundle).
    std::error_code code;
    const fs::path startFile = dist / kSettingsFolderName / kStartArgumentsFileName;
    if (!fs::is_regular_file(startFile, code)) {
        return runFailure(failure, dist.string() + " has no " + kSettingsFolderName + "/" + kStartArgumentsFileName +
                                       ", without which its shortcut cannot start the application; make it again "
                                       "with tailpack bundle");
    }
    return true;
}

// Read: the launcher the start command names, a Windows program with its
// tail, signed (if at all) after the tail was written.
bool readLauncher(const fs::path& dist, const std::string& name, std::vector<unsigned char>* launcher, TailView* tail,
                  CommandFailure* failure) {
    std::string error;
    if (!readFileBytes(dist / name, launcher, &error)) return runFailure(failure, error);
    *tail = viewTail(*launcher);
    if (!tail->found) {
        return runFailure(failure, "the launcher " + name +
                                       " carries no wrapper tail; give it one (tailpack write or bundle) before "
                                       "building the installer");
    }
    if (!isWindowsKind(tail->kind)) return runFailure(failure, "the launcher " + name + " is not a Windows program");
    // Signing comes after the tail: a tail behind the signature's table is outside what the signature covers.
    const InputLayout layout = analyzeInput(*launcher, buildTailMarker());
    if (layout.certificate.present && layout.hasTail && layout.tailOffset >= layout.certificate.offset) {
        return runFailure(failure, "the launcher " + name +
                                       " got its tail after it was signed, outside what the signature covers; stamp "
                                       "it, give it its tail, then sign it");
    }
    return true;
}

// The namespace of the upgrade ids made from a publisher's and an application's names.
const std::array<uint8_t, 16> kUpgradeIdSpace = {0x6b, 0x1e, 0x3a, 0x52, 0x0c, 0x9d, 0x4f, 0x21,
                                                 0x8a, 0x77, 0x15, 0xe4, 0x60, 0xb3, 0x2d, 0x9f};

// Plan: the names and the version the installer shows, from the options or
// else from the launcher's tail and version block.
bool planNames(const InstallerArguments& args, const std::vector<unsigned char>& launcher, const TailView& tail,
               InstallerPlan* plan, CommandFailure* failure) {
    plan->appName = args.appName.value_or(tail.record.values[0]);
    plan->appVersion = args.appVersion.value_or(tail.record.values[1]);
    // --publisher is the vendor's specific name; --vendor stands for it.
    plan->publisher = args.publisher ? *args.publisher
                      : args.vendor  ? vendorName(*args.vendor)
                                     : stampedString(launcher, "CompanyName");
    plan->copyright = args.copyright ? *args.copyright : stampedString(launcher, "LegalCopyright");
    // Every missing value in one refusal, so that one more run completes the command.
    std::vector<std::string> missing;
    if (plan->appName.empty()) missing.push_back("--app-name (the launcher's tail names no application)");
    if (plan->appVersion.empty()) missing.push_back("--app-version (the launcher's tail names no version)");
    if (plan->publisher.empty()) {
        missing.push_back(std::string("--") + kVendorOption + " (the launcher's version block names no company)");
    }
    if (!missing.empty()) {
        std::string list;
        for (const std::string& item : missing) list += (list.empty() ? "" : ", ") + item;
        return usageFailure(failure, "give " + list);
    }
    if (!productVersionFor(plan->appVersion, &plan->productVersion)) {
        return usageFailure(failure, "the version \"" + plan->appVersion +
                                         "\" does not begin with a number (of at most 65535) for the version block; "
                                         "give --app-version");
    }
    plan->folderName = args.folderName ? *args.folderName : folderNameFor(plan->appName);
    if (plan->folderName.empty()) {
        return usageFailure(failure, "the application's name makes no folder name; give --folder-name");
    }
    plan->allUsers = args.allUsers;
    plan->desktopShortcut = args.desktopShortcut;
    plan->allowDowngrade = args.allowDowngrade;
    plan->menuGroup = args.menuGroup;
    // A command-line tool is started from a console, not from the Start menu.
    plan->menuShortcut = args.menuShortcut || !plan->command.console;
    plan->addToPath = args.addToPath;
    if (!plan->menuShortcut && !plan->menuGroup.empty()) {
        return usageFailure(failure,
                            "--menu-group is for the Start-menu shortcut, which the installer of a command-line "
                            "tool (bundled with --console) makes only with --menu-shortcut");
    }
    plan->compressor = args.compressor;
    if (std::find(std::begin(kCompressors), std::end(kCompressors), plan->compressor) == std::end(kCompressors)) {
        return usageFailure(failure, "--compressor must be lzma, zlib or bzip2");
    }
    for (const std::string& value : args.fileAssociations) {
        FileAssociation association;
        splitFileAssociation(value, plan->appName, &association.extension, &association.description);
        plan->associations.push_back(association);
    }
    if (args.upgradeId) {
        if (!parseBracedUuid(*args.upgradeId, &plan->upgradeId)) {
            return usageFailure(failure,
                                "--upgrade-id must be a GUID in braces, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
        }
    } else {
        plan->upgradeId = nameUuid(kUpgradeIdSpace, plan->publisher + "\n" + plan->appName);
    }
    PeImage image;
    std::string ignored;
    plan->wide = readPeImage(launcher, &image, &ignored) && image.pe32Plus;
    return true;
}

// Plan and check: the distribution's folders and files under the numbered
// names that makensis packs.
bool planFiles(const fs::path& dist, InstallerPlan* plan, std::string* error) {
    DistributionListing listing;
    if (!listDistribution(dist, "the installer", windowsEntries(), &listing, error)) return false;
    plan->folders = listing.folders;
    plan->installedBytes = listing.bytes;
    plan->iconFile = "installer.ico";
    plan->versionFile = "version.res";
    plan->outFile = "installer.exe";
    for (size_t i = 0; i < listing.files.size(); ++i) {
        plan->files.push_back({"files/" + std::to_string(i), listing.files[i]});
    }
    return checkInstallerPlan(*plan, error);
}

// Write: the script, when asked for, and OUT.
bool writeOutputs(const InstallerArguments& args, const std::string& script, const fs::path& out,
                  const std::vector<unsigned char>& installer, std::string* error) {
    if (args.script && !writeFileAtomically(*args.script, std::vector<unsigned char>(script.begin(), script.end()),
                                            kReadablePermissions, error)) {
        return false;
    }
    return writeFileAtomically(out, installer, kProgramPermissions, error);
}

CommandHelp describeInstaller(InstallerArguments* args) {
    return {kDescription,
            {{"Options:",
              {
                  maybeOption("app-name", "NAME", &args->appName,
                              "the name shown (default: the launcher's App Name tail field)"),
                  maybeOption("app-version", "V", &args->appVersion,
                              "the version shown (default: the launcher's App Version tail field); it must begin "
                              "with a number, for the version block"),
                  maybeOption(kVendorOption, "NAME", &args->vendor,
                              "who ships the application, as bundle --vendor takes it (\"NAME\" or \"NAME "
                              "<ADDRESS>\"): the publisher, NAME (default: the launcher's CompanyName, once stamped)"),
                  maybeOption("publisher", "NAME", &args->publisher, "the publisher, instead of --vendor's name"),
                  maybeOption("copyright", "TEXT", &args->copyright,
                              "the installer's LegalCopyright (default: the launcher's, once stamped)"),
                  maybeOption("folder-name", "NAME", &args->folderName,
                              "the install folder's and the shortcut's name (default: the application's name "
                              "without the characters file names cannot hold and without \";\", which the class "
                              "path cannot hold)"),
                  flagOption("all-users", &args->allUsers,
                             "install for every user into Program Files (needs an administrator)"),
                  flagOption("desktop-shortcut", &args->desktopShortcut, "a desktop shortcut as well"),
                  flagOption("add-to-path", &args->addToPath,
                             "put the launcher's folder on the user's PATH (HKCU\\Environment; the system's with "
                             "--all-users) and tell running programs; the uninstaller removes exactly that entry. "
                             "A PATH longer than NSIS's strings (1,024 characters) is left alone: the finish page "
                             "says so, and /S ends with exit code 7"),
                  flagOption("menu-shortcut", &args->menuShortcut,
                             "the Start-menu shortcut also for a command-line tool (a distribution bundled with "
                             "--console), whose installer makes none by default"),
                  textOption("menu-group", "NAME", &args->menuGroup,
                             "put the Start-menu shortcut in a folder NAME of the Start menu"),
                  maybeOption("license-file", "FILE", &args->licenseFile,
                              "show FILE (RTF, or UTF-8 text) on a license page that the user must accept"),
                  listOption("file-association", "EXT[=DESCRIPTION]", &args->fileAssociations,
                             "open files ending in .EXT with the application (the file its first argument), "
                             "for the user or all users as installed, with the launcher's icon; DESCRIPTION "
                             "names the file type (default: \"NAME file (.EXT)\"); may be repeated"),
                  maybeOption("upgrade-id", "GUID", &args->upgradeId,
                              "the id, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, by which every version finds the "
                              "installed one (default: made from the publisher and the application's name, and "
                              "printed: give it to later versions if either changes)"),
                  flagOption("allow-downgrade", &args->allowDowngrade,
                             "install over a newer installed version instead of refusing"),
                  maybeOption("sign-command", "CMD", &args->signCommand,
                              "sign the uninstaller while makensis builds it and the installer at the end: CMD "
                              "runs in a shell in the current folder with %1 standing for the file, which it "
                              "signs in place and ends with exit code 0"),
                  textOption("compressor", "NAME", &args->compressor,
                             "lzma (the default), zlib or bzip2; solid in each case"),
                  textOption("makensis", "PROGRAM", &args->makensis,
                             "the NSIS compiler to run (default: makensis on PATH)"),
                  maybeOption("script", "FILE", &args->script,
                              "also save the generated NSIS script as FILE, to read (it names the distribution's "
                              "files by the numbered links of a folder since removed)"),
              },
              ""}},
            kClosing,
            {{"DIST", &args->dist}, {"OUT.exe", &args->out}}};
}

int runInstaller(const InstallerArguments& args) {
    std::string error;
    const fs::path dist = args.dist;
    const fs::path out = args.out;
    const std::string outName = out.filename().string();
    InstallerPlan plan;
    std::vector<unsigned char> launcher;
    TailView tail;
    CommandFailure failure;
    if (!checkOutName(outName, &failure) || !readStartCommand(dist, &plan.command, &failure) ||
        !readLauncher(dist, plan.command.launcher, &launcher, &tail, &failure) ||
        !planNames(args, launcher, tail, &plan, &failure)) {
        return reportFailure("installer", failure.message, failure.code);
    }
    StagingExtras extras;
    if (!readLicense(args, &plan, &extras, &failure)) return reportFailure("installer", failure.message, failure.code);
    if (args.signCommand) {
        extras.signCommand = *args.signCommand;
        if (extras.signCommand.find("%1") == std::string::npos) {
            return reportFailure("installer", "--sign-command must name the file to sign as %1", kExitUsage);
        }
        plan.signScript = "sign.sh";
    }
    if (!planFiles(dist, &plan, &error)) return reportFailure("installer", error, kExitFailed);
    std::vector<unsigned char> icon;
    if (!iconFileFromImage(launcher, &icon, &error)) {
        return reportFailure("installer", "the launcher's icon: " + error, kExitFailed);
    }
    const std::string script = "\xEF\xBB\xBF" + installerScript(plan);
    std::vector<unsigned char> installer;
    std::printf("tailpack installer: upgrade id %s; later versions find this one by it (--upgrade-id %s)\n",
                plan.upgradeId.c_str(), plan.upgradeId.c_str());
    std::printf(
        "tailpack installer: compressing %zu files, %s, with %s (solid)%s; this takes a while for a "
        "large distribution\n",
        plan.files.size(), megabytes(plan.installedBytes).c_str(), plan.compressor.c_str(),
        plan.signScript.empty() ? "" : ", signing the uninstaller and the installer");
    std::fflush(stdout);
    if (!compileInstaller(plan, script, icon, extras, dist, args.makensis, &installer, &error) ||
        !writeOutputs(args, script, out, installer, &error)) {
        return reportFailure("installer", error, kExitFailed);
    }
    std::printf("tailpack installer: %s is ready (%zu files); install it silently with: %s /S\n", out.string().c_str(),
                plan.files.size(), outName.c_str());
    return kExitDone;
}

}  // namespace

CommandHelp installerCommandHelp() { return describedHelp(describeInstaller); }

int runInstallerCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeInstaller, runInstaller);
}
