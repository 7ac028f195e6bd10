// `tailpack installer`: a Windows setup program, built with makensis, that
// installs a distribution of `tailpack bundle` and starts its launcher from a
// Start-menu shortcut without arguments: the distribution's start file gives
// the launcher its start command.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "formats/failure.h"
#include "formats/pe/pe_icon_file.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/commands/windows_identity.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/tree_size.h"
#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/installer/installer_script.h"
#include "tools/tailpack/installer/makensis.h"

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
    "    ends with 0, 5 while the application runs, or 2 while another program holds one of its\n"
    "    files (its entry stays for a retry);\n"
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
    WindowsIdentityArguments identity;
    bool addToPath = false;
    std::string compressor = kCompressors[0];
    std::string makensis = "makensis";
    std::optional<std::string> script;
};

// Parse: the name of OUT.
bool checkOutName(const std::string& outName, CommandFailure* failure) {
    if (!endsWithExe(outName)) return usageFailure(failure, "OUT must be a file name ending in .exe");
    if (lowerCase(outName) == "setup.exe") {
        return usageFailure(failure,
                            "Windows loads compatibility shims into a program named setup.exe; choose another name");
    }
    return true;
}

// Plan: what only the NSIS installer does.
bool planInstallerChoices(const InstallerArguments& args, InstallerPlan* plan, CommandFailure* failure) {
    plan->addToPath = args.addToPath;
    plan->compressor = args.compressor;
    if (std::find(std::begin(kCompressors), std::end(kCompressors), plan->compressor) == std::end(kCompressors)) {
        return usageFailure(failure, "--compressor must be lzma, zlib or bzip2");
    }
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
    const std::vector<OptionRule> identity = windowsIdentityOptions(
        &args->identity, "show FILE (RTF, or UTF-8 text) on a license page that the user must accept",
        "the uninstaller while makensis builds it and the installer at the end");
    const std::vector<OptionRule> own = {
        flagOption("add-to-path", &args->addToPath,
                   "put the launcher's folder on the user's PATH (HKCU\\Environment; the system's with "
                   "--all-users) and tell running programs; the uninstaller removes exactly that entry. "
                   "A PATH longer than NSIS's strings (1,024 characters) is left alone: the finish page "
                   "says so, and /S ends with exit code 7"),
        textOption("compressor", "NAME", &args->compressor, "lzma (the default), zlib or bzip2; solid in each case"),
        textOption("makensis", "PROGRAM", &args->makensis, "the NSIS compiler to run (default: makensis on PATH)"),
        maybeOption("script", "FILE", &args->script,
                    "also save the generated NSIS script as FILE, to read (it names the distribution's "
                    "files by the numbered links of a folder since removed)"),
    };
    return {kDescription,
            {{"Options (those of msi too):", identity, ""}, {"The installer's own:", own, ""}},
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
    CommandFailure failure;
    StagingExtras extras;
    if (!checkOutName(outName, &failure) || !readWindowsDistribution(dist, &plan.command, &launcher, &failure) ||
        !planWindowsIdentity(args.identity, launcher, &plan, &failure) ||
        !planInstallerChoices(args, &plan, &failure) ||
        !readSignCommand(args.identity, &extras.signCommand, &failure)) {
        return reportFailure("installer", failure.message, failure.code);
    }
    if (!readLicenseFile(args.identity, &extras.license, &plan.licenseFile, &failure)) {
        return reportFailure("installer", failure.message, failure.code);
    }
    if (!extras.signCommand.empty()) plan.signScript = "sign.sh";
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
