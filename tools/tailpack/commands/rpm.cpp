// `tailpack rpm`: an RPM, built with rpmbuild, that installs a Linux
// distribution of `tailpack bundle` under /opt with a command, a menu entry
// and an icon, as `tailpack deb` does for Debian.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/failure.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/desktop/package_options.h"
#include "tools/tailpack/desktop/package_tree.h"
#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/rpm/rpm_build.h"
#include "tools/tailpack/rpm/rpm_package.h"

namespace {

const char kDescription[] =
    "Builds OUT.rpm, an RPM (made by rpmbuild) for DIST, a distribution that `tailpack bundle`\n"
    "made with the Linux launcher. The package installs:\n"
    "  /opt/PACKAGE/      DIST's files but start-command.txt, with their Java runtime: the package\n"
    "                     needs no system Java\n"
    "  /usr/bin/PACKAGE   a link to the launcher, which finds its settings and its runtime from its\n"
    "                     own file, the link's target\n"
    "  /usr/share/applications/PACKAGE.desktop        the menu entry, which runs that command\n"
    "  /usr/share/icons/hicolor/WxH/apps/PACKAGE.png  --icon's largest image as PNG, or --icon-png\n"
    "                     (neither for a command-line tool, bundled with --console, unless --menu-entry;\n"
    "                     nor with --no-menu-entry)\n"
    "  /usr/share/man/man1/PACKAGE.1.gz               the command's manual page\n"
    "  /usr/share/licenses/PACKAGE/copyright          the notice and --license-file's text\n"
    "Its Requires are the system libraries rpmbuild finds the launcher and the runtime need (the\n"
    "runtime's own libraries are neither required nor provided), with --requires. Nothing is\n"
    "stripped: strip would cut off the launcher's tail. Files are owned by root, folders, programs\n"
    "and libraries rwxr-xr-x, other files rw-r--r--. OUT is written whole or not at all: the package\n"
    "is assembled in a folder beside OUT, which goes on a failure or an interruption. rpmbuild writes\n"
    "that folder's path into shell commands, so OUT's path may hold only letters, digits and\n"
    "/._-+,@:=~; it runs with that folder as its home, and reads no ~/.rpmmacros.\n";

const char kClosing[] =
    "Check the package with: rpmlint --ignore-unused-rpmlintrc -r FILTERS OUT.rpm (FILTERS written by\n"
    "--rpmlintrc); install it with: sudo dnf install ./OUT.rpm\n";

// What the command line gives.
struct RpmArguments {
    PackageArguments package;
    std::string license = "Proprietary";
    std::vector<std::string>
    requires;
    std::string rpmlintrc;
    std::string rpmbuild = "rpmbuild";
};

// Plan: what the RPM has beyond what every Linux package has.
bool planRpmPackage(const RpmArguments& args, const PackageSource& source, RpmInputs* inputs, CommandFailure* failure) {
    RpmPlan& plan = inputs->plan;
    std::string error;
    if (!splitRpmVersion(plan.version, &plan, &error)) return usageFailure(failure, error);
    plan.architecture =
        args.package.architecture.value_or(packageArchitectureFor(source.launcher.machine, source.launcher.is64).rpm);
    if (plan.architecture.empty()) {
        return usageFailure(failure, "the launcher is built for a processor this does not know; give --architecture");
    }
    if (!checkRpmArchitecture(plan.architecture, &error) || !checkPackageLine("license", args.license, &error)) {
        return usageFailure(failure, error);
    }
    if (!checkRpmBuildPath(std::filesystem::absolute(args.package.out).string(), &error)) {
        return usageFailure(failure, error);
    }
    plan.licenseTag = args.license;
    for (const std::string& required : args.requires) {
        if (!checkPackageLine("--requires value", required, &error)) return usageFailure(failure, error);
        plan.requires.push_back(required);
    }
    plan.date = source.date;
    inputs->launcher = source.command.launcher;
    return true;
}

CommandHelp describeRpm(RpmArguments* args) {
    std::vector<OptionRule> identity = packageIdentityOptions(
        &args->package,
        "the package's version, [EPOCH:]VERSION[-RELEASE] as rpm's Epoch, Version and Release (release 1 "
        "unless given; no \"-\" in VERSION) (default: the launcher's App Version tail field)",
        "the RPM architecture (default: the launcher's processor: x86_64, i686, aarch64...)");
    identity.push_back(textOption("license", "NAME", &args->license,
                                  "the License tag, as an SPDX expression such as \"MIT\" (default: Proprietary)"));
    identity.push_back(listOption("requires", "DEP", &args->requires,
                                  "a dependency beyond the libraries' (repeatable), as \"fontconfig >= 2.13\""));
    return {kDescription,
            {{"Package:", identity, ""},
             {"Menu entry:", packageMenuOptions(&args->package), ""},
             {"Building:",
              {
                  textOption("rpmlintrc", "FILE", &args->rpmlintrc,
                             "also write the rpmlint filters the package needs, each with its reason, to FILE"),
                  textOption("rpmbuild", "PROGRAM", &args->rpmbuild,
                             "the program that packs the package (default: rpmbuild on PATH)"),
              },
              ""}},
            kClosing,
            {{"DIST", &args->package.dist}, {"OUT.rpm", &args->package.out}}};
}

int runRpm(const RpmArguments& args) {
    std::string error;
    RpmInputs inputs;
    inputs.dist = args.package.dist;
    inputs.out = args.package.out;
    PackageSource source;
    CommandFailure failure;
    if (!planLinuxPackage(args.package, ".rpm", checkRpmVersion, &source, &inputs.plan, &inputs.icon, &failure) ||
        !planRpmPackage(args, source, &inputs, &failure)) {
        return reportFailure("rpm", failure.message, failure.code);
    }
    if (!rpmDescriptionText(inputs.plan.description, &inputs.description, &error)) {
        return reportFailure("rpm", error, kExitUsage);
    }
    DistributionListing listing;
    if (!listDistribution(inputs.dist, "the package", checkPackageEntry, &listing, &error)) {
        return reportFailure("rpm", error, kExitFailed);
    }
    removeLeftovers("rpm", inputs.out);
    if (!writeRpmPackage(&inputs, listing, args.rpmbuild, &error)) return reportFailure("rpm", error, kExitFailed);
    if (!args.rpmlintrc.empty()) {
        const std::string text = rpmLintFiltersText(inputs.plan);
        if (!writeFileAtomically(args.rpmlintrc, std::vector<unsigned char>(text.begin(), text.end()),
                                 kReadablePermissions, &error)) {
            return reportFailure("rpm", error, kExitFailed);
        }
    }
    std::printf("tailpack rpm: %s is ready (%s %s, %s); install it with: sudo dnf install %s\n",
                inputs.out.string().c_str(), inputs.plan.package.c_str(), inputs.plan.version.c_str(),
                inputs.plan.architecture.c_str(), packageFileArgument(inputs.out).c_str());
    return kExitDone;
}

}  // namespace

CommandHelp rpmCommandHelp() { return describedHelp(describeRpm); }

int runRpmCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeRpm, runRpm);
}
