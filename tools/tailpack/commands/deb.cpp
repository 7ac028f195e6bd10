// `tailpack deb`: a Debian package, built with dpkg-deb, that installs a Linux
// distribution of `tailpack bundle` under /opt with a command, a menu entry
// and an icon.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>

#include "formats/elf/elf_image.h"
#include "formats/failure.h"
#include "formats/ico/ico_file.h"
#include "formats/ico/icon_png.h"
#include "formats/ico/png_header.h"
#include "tools/tailpack/bundle/bundle_plan.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/deb/deb_build.h"
#include "tools/tailpack/deb/deb_package.h"
#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/dist/runtime_layout.h"
#include "tools/tailpack/dist/start_record.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/wrapper/wrapper_view.h"

namespace fs = std::filesystem;

namespace {

const char kDescription[] =
    "Builds OUT.deb, a Debian package (made by dpkg-deb) for DIST, a distribution that\n"
    "`tailpack bundle` made with the Linux launcher. The package installs:\n"
    "  /opt/PACKAGE/      DIST's files but start-command.txt, with their Java runtime: the package\n"
    "                     needs no system Java\n"
    "  /usr/bin/PACKAGE   a script that runs /opt/PACKAGE/start.sh with its arguments (not a link:\n"
    "                     start.sh finds the launcher and the jars from its own path)\n"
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

// The launcher: a Linux program with its tail, whose machine gives the package's architecture.
bool readLauncher(const DebInputs& inputs, TailView* tail, std::string* architecture, CommandFailure* failure) {
    std::string error;
    std::vector<unsigned char> launcher;
    if (!readFileBytes(inputs.dist / inputs.command.launcher, &launcher, &error)) return runFailure(failure, error);
    *tail = viewTail(launcher);
    ElfImage image;
    if (!tail->found || tail->kind != ExecutableKind::linuxElf || !readElfImage(launcher, &image, &error)) {
        return runFailure(failure,
                          "the launcher " + inputs.command.launcher + " is not the Linux launcher with a wrapper tail");
    }
    *architecture = debArchitectureFor(image.machine, image.is64);
    return true;
}

std::string maintainerName(const std::string& maintainer) {
    const size_t open = maintainer.find(" <");
    return open == std::string::npos ? maintainer : maintainer.substr(0, open);
}

bool readTextFile(const std::string& path, std::string* text, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, &bytes, error)) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

// What the command line gives.
struct DebArguments {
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
    std::string section = "misc";
    std::vector<std::string> depends;
    std::vector<std::string> fileAssociations;
    std::optional<std::string> architecture;
    std::optional<std::string> icon;
    std::optional<std::string> iconPng;
    std::string categories = "Utility;";
    bool menuEntry = false;
    bool noMenuEntry = false;
    bool terminal = false;
    std::string compressor = "xz";
    std::string dpkgDeb = "dpkg-deb";
};

// Read: the date the package's texts carry, a reproducible build's or else now.
int64_t packageDate() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    return epoch != nullptr && *epoch != '\0' ? std::strtoll(epoch, nullptr, 10)
                                              : static_cast<int64_t>(std::time(nullptr));
}

// Read: the license's text, for the copyright file.
bool readLicense(const DebArguments& args, DebInputs* inputs, CommandFailure* failure) {
    std::string error;
    return !args.licenseFile || readTextFile(*args.licenseFile, &inputs->plan.license, &error) ||
           runFailure(failure, error);
}

// Plan: the package's names and texts, from the options or else from the
// launcher's tail and the date read before.
bool planPackage(const DebArguments& args, const TailView& tail, const std::string& elfArchitecture, DebInputs* inputs,
                 CommandFailure* failure) {
    DebPlan& plan = inputs->plan;
    plan.appName = args.appName.value_or(tail.record.values[0]);
    plan.version = args.appVersion.value_or(tail.record.values[1]);
    plan.package = args.package ? *args.package : debPackageNameFor(plan.appName);
    plan.architecture = args.architecture.value_or(elfArchitecture);
    // --maintainer is the vendor's specific form; --vendor stands for it.
    plan.maintainer = args.maintainer ? *args.maintainer : args.vendor.value_or("");
    plan.summary = args.summary ? *args.summary : "Java application " + plan.appName;
    plan.section = args.section;
    plan.homepage = args.homepage;
    plan.categories = args.categories;
    if (!plan.categories.empty() && plan.categories.back() != ';') plan.categories += ";";
    // Every missing value in one refusal, so that one more run completes the command.
    std::vector<std::string> missing;
    if (plan.appName.empty()) missing.push_back("--app-name (the launcher's tail names no application)");
    if (plan.version.empty()) missing.push_back("--app-version (the launcher's tail names no version)");
    if (plan.maintainer.empty()) missing.push_back(std::string("--") + kVendorOption + " \"NAME <ADDRESS>\"");
    if (!missing.empty()) {
        std::string list;
        for (const std::string& item : missing) list += (list.empty() ? "" : ", ") + item;
        return usageFailure(failure, "give " + list);
    }
    std::string error;
    if (!checkDebLine("application's name (the tail's App Name, or --app-name)", plan.appName, &error) ||
        !checkDebLine("version (the tail's App Version, or --app-version)", plan.version, &error) ||
        !checkDebVersion(plan.version, &error) || !checkDebPackageName(plan.package, &error) ||
        !checkDebMaintainer(plan.maintainer, &error) || !checkDebLine("summary", plan.summary, &error) ||
        !checkDebLine("section", plan.section, &error) || !checkDebLine("categories", plan.categories, &error) ||
        (!plan.homepage.empty() && !checkDebLine("homepage", plan.homepage, &error))) {
        return usageFailure(failure, error);
    }
    // The launcher takes the folder above its own for the runtime when its path holds a bin folder.
    if (pathHasBinFolder("/" + debInstallFolder(plan) + "/" + inputs->command.launcher, false)) {
        return usageFailure(failure, "the launcher's path /" + debInstallFolder(plan) + "/" + inputs->command.launcher +
                                         " would hold a bin folder, and the launcher would take the folder above its "
                                         "own for the runtime; give another --package");
    }
    if (plan.architecture.empty()) {
        return usageFailure(failure, "the launcher is built for a processor this does not know; give --architecture");
    }
    if (plan.architecture.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
        return usageFailure(failure, "the architecture \"" + plan.architecture + "\" is not a Debian architecture");
    }
    if (plan.summary.size() > 80) return usageFailure(failure, "the summary is longer than 80 characters");
    for (const std::string& depends : args.depends) {
        if (!checkDebLine("--depends value", depends, &error)) return usageFailure(failure, error);
        inputs->extraDepends.push_back(depends);
    }
    plan.description = args.description
                           ? *args.description
                           : plan.appName + " " + plan.version + ", installed in /opt/" + plan.package +
                                 " with the Java runtime it runs on. Start it " +
                                 (plan.menuEntry ? "from the menu or " : "") + "with the command " + plan.package + ".";
    if (plan.description.find_first_not_of(" \t\n") == std::string::npos) {
        return usageFailure(failure, "the description is empty");
    }
    if (!checkDebText("description", plan.description, &error)) return usageFailure(failure, error);
    inputs->compressor = args.compressor;
    if (inputs->compressor != "xz" && inputs->compressor != "gzip" && inputs->compressor != "zstd") {
        return usageFailure(failure, "--compressor must be xz, gzip or zstd");
    }
    const std::string date = debChangelogDate(inputs->date);
    plan.copyright = args.copyright ? *args.copyright : date.substr(12, 4) + " " + maintainerName(plan.maintainer);
    plan.startScript = startScriptName(false);
    plan.windowClass = debWindowClassFor(inputs->command.mainClass);
    for (const std::string& value : args.fileAssociations) {
        DebAssociation association;
        splitFileAssociation(value, plan.appName, &association.extension, &association.description);
        plan.associations.push_back(association);
    }
    if (!checkDebAssociations(plan.associations, &error)) return usageFailure(failure, error);
    return true;
}

// Plan: the icon, a PNG file or the largest image of an .ico file, a bitmap made a PNG.
bool planIcon(const DebArguments& args, DebInputs* inputs, CommandFailure* failure) {
    if (args.icon.has_value() == args.iconPng.has_value()) {
        return usageFailure(failure, "give the menu entry's icon with either --icon FILE.ico or --icon-png FILE.png");
    }
    std::string error;
    std::vector<unsigned char> bytes;
    if (args.iconPng) {
        if (!readFileBytes(*args.iconPng, &bytes, &error)) return runFailure(failure, error);
        inputs->icon = bytes;
    } else {
        const std::string path = *args.icon;
        std::error_code code;
        const uintmax_t size = fs::file_size(path, code);
        std::vector<IconImage> images;
        if ((!code && !checkIcoFileSize(size, &error)) || !readFileBytes(path, &bytes, &error) ||
            !readIcoFile(bytes, &images, &error)) {
            return runFailure(failure, path + ": " + error);
        }
        // The largest image; of two as large, a PNG before a bitmap and the deeper bitmap before the other.
        const IconImage* best = nullptr;
        const auto key = [](const IconImage& image) {
            return std::make_tuple(image.width == 0 ? 256 : image.width, image.png, image.bitCount);
        };
        for (const IconImage& image : images) {
            if (best == nullptr || key(image) > key(*best)) best = &image;
        }
        if (best->png) {
            inputs->icon = best->data;
        } else if (!iconBitmapToPng(best->data, &inputs->icon, &error)) {
            return runFailure(failure,
                              path + ": its largest image cannot be made a PNG: " + error + "; give --icon-png");
        }
    }
    if (!readPngSize(inputs->icon, &inputs->plan.iconWidth, &inputs->plan.iconHeight, &error)) {
        return runFailure(failure, "the icon is " + error);
    }
    if (inputs->plan.iconWidth != inputs->plan.iconHeight) {
        return runFailure(failure, "the icon is not square; the menu's icon themes hold square icons only");
    }
    return true;
}

// Plan: whether the package has a menu entry (a command-line tool has none
// unless asked), how it runs the command, and its icon.
bool planMenuEntry(const DebArguments& args, DebInputs* inputs, CommandFailure* failure) {
    if (args.menuEntry && args.noMenuEntry) {
        return usageFailure(failure, "--menu-entry and --no-menu-entry exclude each other");
    }
    DebPlan& plan = inputs->plan;
    plan.menuEntry = args.menuEntry || (!args.noMenuEntry && !inputs->command.console);
    plan.terminal = args.terminal;
    if (plan.menuEntry) return planIcon(args, inputs, failure);
    if (args.icon || args.iconPng || args.terminal) {
        return usageFailure(failure, std::string("--icon, --icon-png and --terminal are for a menu entry, and the "
                                                 "package has none (") +
                                         (args.noMenuEntry ? "--no-menu-entry" : "a command-line tool's distribution") +
                                         "); give --menu-entry for one");
    }
    return true;
}

// md5sums and dpkg's own lists hold one path a line.
bool checkDebEntry(const std::string& relative, std::string* error) {
    return relative.find_first_of("\n\r\\") == std::string::npos ||
           fail(error, "the distribution's entry \"" + relative + "\" holds a line break or a backslash");
}

CommandHelp describeDeb(DebArguments* args) {
    return {
        kDescription,
        {{"Package:",
          {
              maybeOption("maintainer", "\"NAME <ADDRESS>\"", &args->maintainer, "the maintainer (or --vendor)"),
              maybeOption(kVendorOption, "\"NAME <ADDRESS>\"", &args->vendor, "the maintainer, as bundle's --vendor"),
              maybeOption("package", "NAME", &args->package,
                          "the package's name, also the command's and the folder's under /opt (default: the "
                          "application's name in lower case, other characters than a-z 0-9 + . made -)"),
              maybeOption("app-name", "NAME", &args->appName,
                          "the name in the menu (default: the launcher's App Name tail field)"),
              maybeOption("app-version", "V", &args->appVersion,
                          "the package's version, a Debian version (default: the launcher's App Version tail "
                          "field)"),
              maybeOption("summary", "TEXT", &args->summary,
                          "the description's first line and the menu entry's comment, at most 80 characters "
                          "(default: Java application NAME)"),
              maybeOption("description", "TEXT", &args->description,
                          "the longer description, paragraphs separated by empty lines; it is wrapped (default: "
                          "a sentence naming the application, its version and its command)"),
              maybeOption("copyright", "TEXT", &args->copyright,
                          "the copyright notice after \"Copyright\" (default: the year and the maintainer's "
                          "name)"),
              maybeOption("license-file", "FILE", &args->licenseFile, "the license's text, for the copyright file"),
              textOption("homepage", "URL", &args->homepage, "the package's home page"),
              textOption("section", "NAME", &args->section, "the archive section (default: misc)"),
              listOption("depends", "DEP", &args->depends,
                         "a dependency beyond the libraries' (repeatable), as \"libfoo1 (>= 1.2)\""),
              maybeOption("architecture", "ARCH", &args->architecture,
                          "the Debian architecture (default: the launcher's processor: amd64, i386, arm64...)"),
          },
          ""},
         {"Menu entry:",
          {
              maybeOption("icon", "FILE.ico", &args->icon,
                          "the icon file; its largest image (a bitmap made a PNG) becomes the menu's icon"),
              maybeOption("icon-png", "FILE.png", &args->iconPng,
                          "the menu's icon, a square PNG image (instead of --icon)"),
              textOption("categories", "LIST", &args->categories,
                         "the menu's categories, as \"Development;Java;\" (default: Utility;)"),
              flagOption("terminal", &args->terminal,
                         "the menu entry runs the command in a terminal (Terminal=true), as a command-line tool "
                         "with a menu entry wants"),
              flagOption("no-menu-entry", &args->noMenuEntry,
                         "no menu entry and no icon: only the command in /usr/bin (the default for a distribution "
                         "bundled with --console)"),
              flagOption("menu-entry", &args->menuEntry,
                         "a menu entry also for a command-line tool's distribution (bundled with --console)"),
              listOption("file-association", "EXT[=DESCRIPTION]", &args->fileAssociations,
                         "a file type the menu entry opens, with a MIME type of the package's own (default "
                         "description: \"APP file (.EXT)\"; repeatable)"),
          },
          ""},
         {"Building:",
          {
              textOption("compressor", "NAME", &args->compressor, "xz (the default), gzip or zstd"),
              textOption("dpkg-deb", "PROGRAM", &args->dpkgDeb,
                         "the program that packs the package (default: dpkg-deb on PATH)"),
          },
          ""}},
        kClosing,
        {{"DIST", &args->dist}, {"OUT.deb", &args->out}}};
}

int runDeb(const DebArguments& args) {
    std::string error;
    DebInputs inputs;
    inputs.date = packageDate();
    inputs.dist = args.dist;
    inputs.out = args.out;
    const std::string outName = inputs.out.filename().string();
    if (outName.size() <= 4 || outName.compare(outName.size() - 4, 4, ".deb") != 0) {
        return reportFailure("deb", "OUT must be a file name ending in .deb", kExitUsage);
    }
    TailView tail;
    std::string architecture;
    CommandFailure failure;
    if (!readDistributionRecord(inputs.dist, false, &inputs.command, &error)) {
        return reportFailure("deb", error, kExitFailed);
    }
    if (!readLauncher(inputs, &tail, &architecture, &failure) || !planMenuEntry(args, &inputs, &failure) ||
        !planPackage(args, tail, architecture, &inputs, &failure) || !readLicense(args, &inputs, &failure)) {
        return reportFailure("deb", failure.message, failure.code);
    }
    DistributionListing listing;
    if (!listDistribution(inputs.dist, "the package", checkDebEntry, &listing, &error))
        return reportFailure("deb", error, kExitFailed);
    removeLeftovers("deb", inputs.out);
    if (!writePackage(&inputs, listing, args.dpkgDeb, &error)) {
        return reportFailure("deb", error, kExitFailed);
    }
    // apt takes a path for a package file, not a name it would look up.
    const std::string installPath = inputs.out.is_absolute() ? inputs.out.string() : "./" + inputs.out.string();
    std::printf("tailpack deb: %s is ready (%s %s, %s); install it with: sudo apt install %s\n",
                inputs.out.string().c_str(), inputs.plan.package.c_str(), inputs.plan.version.c_str(),
                inputs.plan.architecture.c_str(), installPath.c_str());
    return kExitDone;
}

}  // namespace

CommandHelp debCommandHelp() { return describedHelp(describeDeb); }

int runDebCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeDeb, runDeb);
}
