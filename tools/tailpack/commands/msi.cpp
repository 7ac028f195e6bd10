// `tailpack msi`: a Windows Installer package, built with wixl, that installs
// a distribution of `tailpack bundle` as the NSIS installer does, under the
// same upgrade id, for the deployment tools of managed machines.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "formats/failure.h"
#include "formats/pe/pe_icon_file.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/commands/windows_identity.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/tree_size.h"
#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/installer/upgrade_id.h"
#include "tools/tailpack/msi/msi_names.h"
#include "tools/tailpack/msi/wix_source.h"
#include "tools/tailpack/msi/wixl_build.h"

namespace fs = std::filesystem;

namespace {

const char kDescription[] =
    "Builds OUT.msi, a Windows Installer package (made by wixl, from a WiX source it writes) for\n"
    "DIST, a distribution that `tailpack bundle` made with the Windows launcher. The package:\n"
    "  - installs DIST's files (all but start-command.txt) for one user into\n"
    "    %LOCALAPPDATA%\\Programs\\FOLDER without elevation (ALLUSERS=2, MSIINSTALLPERUSER=1), or with\n"
    "    --all-users for every user into Program Files (the 64-bit one for a 64-bit launcher);\n"
    "  - makes the Start-menu shortcut FOLDER.lnk (and one on the desktop with --desktop-shortcut;\n"
    "    for a command-line tool none in the Start menu unless --menu-shortcut) that starts the\n"
    "    launcher, with its icon, in the install folder and without arguments;\n"
    "  - registers the file associations given, and the programs-list entry with the publisher,\n"
    "    the version, the launcher's icon and --about-url;\n"
    "  - upgrades, under the upgrade id that `tailpack installer` uses too, an installed older\n"
    "    version or another build of the same one in place (a major upgrade) and refuses a newer\n"
    "    one unless --allow-downgrade, and a copy that `tailpack installer` installed, which would\n"
    "    share its folder.\n"
    "Install it silently with: msiexec /i OUT.msi /qn; remove it with: msiexec /x {PRODUCT-CODE} /qn\n"
    "(the product code, new for each build, is printed). The package has no dialogs of its own:\n"
    "--license-file's FILE is installed beside the application as license.rtf or license.txt.\n"
    "Names and paths are checked against Windows Installer's limits (identifiers, 8.3 short\n"
    "names, 260-character paths, ProductVersion's major.minor.build of at most 255.255.65535)\n"
    "when the package is built. OUT is written whole or not at all.\n";

const char kClosing[] =
    "Order for signed files: stamp the launcher, give it its tail (write or bundle), sign it;\n"
    "build the package from that distribution, then sign the package (--sign-command does that).\n";

struct MsiArguments {
    std::string dist;
    std::string out;
    WindowsIdentityArguments identity;
    std::string aboutUrl;
    std::string wixl = "wixl";
    std::optional<std::string> source;
};

bool endsWithMsi(const std::string& name) {
    return name.size() > 4 && lowerCase(name.substr(name.size() - 4)) == ".msi";
}

// Plan: the product's own values, and the files under their numbered names.
bool planPackage(const MsiArguments& args, const fs::path& dist, MsiPlan* plan, std::string* error) {
    plan->productCode = randomUuid();
    plan->aboutUrl = args.aboutUrl;
    plan->iconFile = "launcher.ico";
    if (!msiProductVersion(plan->identity.productVersion, &plan->productVersion, error)) {
        *error += "; give --app-version";
        return false;
    }
    DistributionListing listing;
    if (!listDistribution(dist, "the package", windowsEntries(), &listing, error)) return false;
    plan->identity.folders = listing.folders;
    plan->identity.installedBytes = listing.bytes;
    for (size_t i = 0; i < listing.files.size(); ++i) {
        plan->identity.files.push_back({"files/" + std::to_string(i), listing.files[i]});
        if (!plan->licenseName.empty() && lowerCase(listing.files[i]) == plan->licenseName) {
            return fail(error, "the distribution holds a file named " + plan->licenseName + ", where the license goes");
        }
    }
    return checkMsiPlan(*plan, error);
}

CommandHelp describeMsi(MsiArguments* args) {
    const std::vector<OptionRule> identity = windowsIdentityOptions(
        &args->identity, "install FILE (RTF, or UTF-8 text) beside the application", "the package once wixl made it");
    const std::vector<OptionRule> own = {
        textOption("about-url", "URL", &args->aboutUrl,
                   "the programs list's link to the application's page (http: or https:)"),
        textOption("wixl", "PROGRAM", &args->wixl, "the WiX compiler to run (default: wixl on PATH)"),
        maybeOption("wxs", "FILE", &args->source,
                    "also save the generated WiX source as FILE, to read (it names the distribution's files by "
                    "the numbered links of a folder since removed)"),
    };
    return {kDescription,
            {{"Options (those of installer too):", identity, ""}, {"The package's own:", own, ""}},
            kClosing,
            {{"DIST", &args->dist}, {"OUT.msi", &args->out}}};
}

int runMsi(const MsiArguments& args) {
    std::string error;
    const fs::path dist = args.dist;
    const fs::path out = args.out;
    if (!endsWithMsi(out.filename().string())) {
        return reportFailure("msi", "OUT must be a file name ending in .msi", kExitUsage);
    }
    MsiPlan plan;
    MsiStaging staging;
    std::vector<unsigned char> launcher;
    CommandFailure failure;
    if (!readWindowsDistribution(dist, &plan.identity.command, &launcher, &failure) ||
        !planWindowsIdentity(args.identity, launcher, &plan.identity, &failure) ||
        !readSignCommand(args.identity, &staging.signCommand, &failure) ||
        !readLicenseFile(args.identity, &staging.license, &plan.licenseName, &failure)) {
        return reportFailure("msi", failure.message, failure.code);
    }
    plan.licenseSource = plan.licenseName;
    if (!planPackage(args, dist, &plan, &error)) return reportFailure("msi", error, kExitFailed);
    if (!iconFileFromImage(launcher, &staging.icon, &error)) {
        return reportFailure("msi", "the launcher's icon: " + error, kExitFailed);
    }
    const std::string source = wixSource(plan);
    std::printf("tailpack msi: upgrade id %s; later versions find this one by it (--upgrade-id %s)\n",
                plan.identity.upgradeId.c_str(), plan.identity.upgradeId.c_str());
    std::printf("tailpack msi: packing %zu files, %s, with wixl%s\n", plan.identity.files.size(),
                megabytes(plan.identity.installedBytes).c_str(), staging.signCommand.empty() ? "" : ", then signing");
    std::fflush(stdout);
    std::vector<unsigned char> package;
    if (!compileMsi(plan, source, staging, dist, args.wixl, &package, &error) ||
        (args.source && !writeFileAtomically(*args.source, std::vector<unsigned char>(source.begin(), source.end()),
                                             kReadablePermissions, &error)) ||
        !writeFileAtomically(out, package, kReadablePermissions, &error)) {
        return reportFailure("msi", error, kExitFailed);
    }
    std::printf(
        "tailpack msi: %s is ready (%zu files, product code %s); install it silently with: msiexec /i %s "
        "/qn; remove it with: msiexec /x %s /qn\n",
        out.string().c_str(), plan.identity.files.size(), plan.productCode.c_str(), out.filename().string().c_str(),
        plan.productCode.c_str());
    return kExitDone;
}

}  // namespace

CommandHelp msiCommandHelp() { return describedHelp(describeMsi); }

int runMsiCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeMsi, runMsi);
}
