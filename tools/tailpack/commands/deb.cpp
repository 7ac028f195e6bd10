// `tailpack deb`: a Debian package, built with dpkg-deb, that installs a Linux
// distribution of `tailpack bundle` under /opt with a command, a menu entry
// and an icon.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/failure.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/deb/deb_build.h"
#include "tools/tailpack/deb/deb_package.h"
#include "tools/tailpack/desktop/package_options.h"
#include "tools/tailpack/desktop/package_tree.h"
#include "tools/tailpack/dist/distribution.h"

namespace fs = std::filesystem;

namespace {

const char kDescription[] =
    "Builds OUT.deb, a Debian package (made by dpkg-deb) for DIST, a distribution that\n"
    "`tailpack bundle` made with the Linux launcher. The package installs:\n"
    "  /opt/PACKAGE/      DIST's files but start-command.txt, with their Java runtime: the package\n"
    "                     needs no system Java\n"
    "  /usr/bin/PACKAGE   a script that runs /opt/PACKAGE/start.sh with its arguments\n"
    "  /usr/share/applications/PACKAGE.desktop        the menu entry, which runs that command\n"
    "  /usr/share/icons/hicolor/WxH/apps/PACKAGE.png  --icon's largest image as PNG, or --icon-png\n"
    "                     (neither for a command-line tool, bundled with --console, unless --menu-entry;\n"
    "                     nor with --no-menu-entry)\n"
    "  /usr/share/man/man1/PACKAGE.1.gz               the command's manual page\n"
    "  /usr/share/doc/PACKAGE/                        copyright and changelog\n"
    "  /usr/share/lintian/overrides/PACKAGE           why files lie under /opt, and why neither the\n"
    "                     launcher (whose tail strip would cut off) nor the runtime is stripped\n"
    "Its Depends field is what dpkg-shlibdeps finds the launcher's and the runtime's programs and\n"
    "libraries need, with --depends. Files are owned by root, folders and programs rwxr-xr-x, other\n"
    "files rw-r--r--. OUT is written whole or not at all: the package is assembled in a folder beside\n"
    "OUT, which goes on a failure or an interruption.\n";

const char kClosing[] = "Check the package with: lintian OUT.deb; install it with: sudo apt install ./OUT.deb\n";

// What the command line gives.
struct DebArguments {
    PackageArguments package;
    std::string section = "misc";
    std::vector<std::string> depends;
    std::string compressor = "xz";
    std::string dpkgDeb = "dpkg-deb";
};

// Plan: what the Debian package has beyond what every Linux package has.
bool planDebPackage(const DebArguments& args, const PackageSource& source, DebInputs* inputs, CommandFailure* failure) {
    DebPlan& plan = inputs->plan;
    plan.architecture = args.package.architecture.value_or(
        packageArchitectureFor(source.launcher.machine, source.launcher.is64).debian);
    plan.section = args.section;
    std::string error;
    if (!checkPackageLine("section", plan.section, &error)) return usageFailure(failure, error);
    if (plan.architecture.empty()) {
        return usageFailure(failure, "the launcher is built for a processor this does not know; give --architecture");
    }
    if (plan.architecture.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
        return usageFailure(failure, "the architecture \"" + plan.architecture + "\" is not a Debian architecture");
    }
    for (const std::string& depends : args.depends) {
        if (!checkPackageLine("--depends value", depends, &error)) return usageFailure(failure, error);
        inputs->extraDepends.push_back(depends);
    }
    inputs->compressor = args.compressor;
    if (inputs->compressor != "xz" && inputs->compressor != "gzip" && inputs->compressor != "zstd") {
        return usageFailure(failure, "--compressor must be xz, gzip or zstd");
    }
    return true;
}

CommandHelp describeDeb(DebArguments* args) {
    std::vector<OptionRule> identity = packageIdentityOptions(
        &args->package, "the package's version, a Debian version (default: the launcher's App Version tail field)",
        "the Debian architecture (default: the launcher's processor: amd64, i386, arm64...)");
    identity.push_back(textOption("section", "NAME", &args->section, "the archive section (default: misc)"));
    identity.push_back(listOption("depends", "DEP", &args->depends,
                                  "a dependency beyond the libraries' (repeatable), as \"libfoo1 (>= 1.2)\""));
    return {kDescription,
            {{"Package:", identity, ""},
             {"Menu entry:", packageMenuOptions(&args->package), ""},
             {"Building:",
              {
                  textOption("compressor", "NAME", &args->compressor, "xz (the default), gzip or zstd"),
                  textOption("dpkg-deb", "PROGRAM", &args->dpkgDeb,
                             "the program that packs the package (default: dpkg-deb on PATH)"),
              },
              ""}},
            kClosing,
            {{"DIST", &args->package.dist}, {"OUT.deb", &args->package.out}}};
}

int runDeb(const DebArguments& args) {
    std::string error;
    DebInputs inputs;
    inputs.dist = args.package.dist;
    inputs.out = args.package.out;
    PackageSource source;
    CommandFailure failure;
    if (!planLinuxPackage(args.package, ".deb", nullptr, &source, &inputs.plan, &inputs.icon, &failure) ||
        !planDebPackage(args, source, &inputs, &failure)) {
        return reportFailure("deb", failure.message, failure.code);
    }
    inputs.command = source.command;
    inputs.date = source.date;
    DistributionListing listing;
    if (!listDistribution(inputs.dist, "the package", checkPackageEntry, &listing, &error))
        return reportFailure("deb", error, kExitFailed);
    removeLeftovers("deb", inputs.out);
    if (!writePackage(&inputs, listing, args.dpkgDeb, &error)) {
        return reportFailure("deb", error, kExitFailed);
    }
    std::printf("tailpack deb: %s is ready (%s %s, %s); install it with: sudo apt install %s\n",
                inputs.out.string().c_str(), inputs.plan.package.c_str(), inputs.plan.version.c_str(),
                inputs.plan.architecture.c_str(), packageFileArgument(inputs.out).c_str());
    return kExitDone;
}

}  // namespace

CommandHelp debCommandHelp() { return describedHelp(describeDeb); }

int runDebCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeDeb, runDeb);
}
