#include "tools/tailpack/desktop/package_options.h"

#include <cstdlib>
#include <ctime>
#include <system_error>
#include <tuple>

#include "formats/ico/ico_file.h"
#include "formats/ico/icon_png.h"
#include "formats/ico/png_header.h"
#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/dist/runtime_layout.h"
#include "tools/tailpack/files/file_io.h"

namespace fs = std::filesystem;

namespace {

bool readTextFile(const std::string& path, std::string* text, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, &bytes, error)) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

int64_t packageDate() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    return epoch != nullptr && *epoch != '\0' ? std::strtoll(epoch, nullptr, 10)
                                              : static_cast<int64_t>(std::time(nullptr));
}

bool planIcon(const PackageArguments& args, std::vector<unsigned char>* icon, PackageIdentity* identity,
              CommandFailure* failure) {
    if (args.icon.has_value() == args.iconPng.has_value()) {
        return usageFailure(failure, "give the menu entry's icon with either --icon FILE.ico or --icon-png FILE.png");
    }
    std::string error;
    std::vector<unsigned char> bytes;
    if (args.iconPng) {
        if (!readFileBytes(*args.iconPng, &bytes, &error)) return runFailure(failure, error);
        *icon = bytes;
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
            *icon = best->data;
        } else if (!iconBitmapToPng(best->data, icon, &error)) {
            return runFailure(failure,
                              path + ": its largest image cannot be made a PNG: " + error + "; give --icon-png");
        }
    }
    if (!readPngSize(*icon, &identity->iconWidth, &identity->iconHeight, &error)) {
        return runFailure(failure, "the icon is " + error);
    }
    if (identity->iconWidth != identity->iconHeight) {
        return runFailure(failure, "the icon is not square; the menu's icon themes hold square icons only");
    }
    return true;
}

}  // namespace

std::vector<OptionRule> packageIdentityOptions(PackageArguments* args, const std::string& versionHelp,
                                               const std::string& architectureHelp) {
    return {
        maybeOption("maintainer", "\"NAME <ADDRESS>\"", &args->maintainer, "the maintainer (or --vendor)"),
        maybeOption(kVendorOption, "\"NAME <ADDRESS>\"", &args->vendor, "the maintainer, as bundle's --vendor"),
        maybeOption("package", "NAME", &args->package,
                    "the package's name, also the command's and the folder's under /opt (default: the "
                    "application's name in lower case, other characters than a-z 0-9 + . made -)"),
        maybeOption("app-name", "NAME", &args->appName,
                    "the name in the menu (default: the launcher's App Name tail field)"),
        maybeOption("app-version", "V", &args->appVersion, versionHelp),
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
        maybeOption("architecture", "ARCH", &args->architecture, architectureHelp),
    };
}

std::vector<OptionRule> packageMenuOptions(PackageArguments* args) {
    return {
        maybeOption("icon", "FILE.ico", &args->icon,
                    "the icon file; its largest image (a bitmap made a PNG) becomes the menu's icon"),
        maybeOption("icon-png", "FILE.png", &args->iconPng, "the menu's icon, a square PNG image (instead of --icon)"),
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
    };
}

bool readPackageSource(const fs::path& dist, PackageSource* source, CommandFailure* failure) {
    source->date = packageDate();
    std::string error;
    if (!readDistributionRecord(dist, false, &source->command, &error)) return runFailure(failure, error);
    std::vector<unsigned char> launcher;
    if (!readFileBytes(dist / source->command.launcher, &launcher, &error)) return runFailure(failure, error);
    source->tail = viewTail(launcher);
    if (!source->tail.found || source->tail.kind != ExecutableKind::linuxElf ||
        !readElfImage(launcher, &source->launcher, &error)) {
        return runFailure(
            failure, "the launcher " + source->command.launcher + " is not the Linux launcher with a wrapper tail");
    }
    return true;
}

bool planPackageMenuEntry(const PackageArguments& args, const PackageSource& source, PackageIdentity* identity,
                          std::vector<unsigned char>* icon, CommandFailure* failure) {
    if (args.menuEntry && args.noMenuEntry) {
        return usageFailure(failure, "--menu-entry and --no-menu-entry exclude each other");
    }
    identity->menuEntry = args.menuEntry || (!args.noMenuEntry && !source.command.console);
    identity->terminal = args.terminal;
    if (identity->menuEntry) return planIcon(args, icon, identity, failure);
    if (args.icon || args.iconPng || args.terminal) {
        return usageFailure(failure, std::string("--icon, --icon-png and --terminal are for a menu entry, and the "
                                                 "package has none (") +
                                         (args.noMenuEntry ? "--no-menu-entry" : "a command-line tool's distribution") +
                                         "); give --menu-entry for one");
    }
    return true;
}

bool planPackageIdentity(const PackageArguments& args, const PackageSource& source,
                         bool (*checkVersion)(const std::string& version, std::string* error),
                         PackageIdentity* identity, CommandFailure* failure) {
    identity->appName = args.appName.value_or(source.tail.record.values[0]);
    identity->version = args.appVersion.value_or(source.tail.record.values[1]);
    identity->package = args.package ? *args.package : packageNameFor(identity->appName);
    // --maintainer is the vendor's specific form; --vendor stands for it.
    identity->maintainer = args.maintainer ? *args.maintainer : args.vendor.value_or("");
    identity->summary = args.summary ? *args.summary : "Java application " + identity->appName;
    identity->homepage = args.homepage;
    identity->categories = args.categories;
    if (!identity->categories.empty() && identity->categories.back() != ';') identity->categories += ";";
    // Every missing value in one refusal, so that one more run completes the command.
    std::vector<std::string> missing;
    if (identity->appName.empty()) missing.push_back("--app-name (the launcher's tail names no application)");
    if (identity->version.empty()) missing.push_back("--app-version (the launcher's tail names no version)");
    if (identity->maintainer.empty()) missing.push_back(std::string("--") + kVendorOption + " \"NAME <ADDRESS>\"");
    if (!missing.empty()) {
        std::string list;
        for (const std::string& item : missing) list += (list.empty() ? "" : ", ") + item;
        return usageFailure(failure, "give " + list);
    }
    std::string error;
    if (!checkPackageLine("application's name (the tail's App Name, or --app-name)", identity->appName, &error) ||
        !checkPackageLine("version (the tail's App Version, or --app-version)", identity->version, &error) ||
        !checkPackageVersion(identity->version, &error) ||
        (checkVersion != nullptr && !checkVersion(identity->version, &error)) ||
        !checkPackageName(identity->package, &error) || !checkPackageMaintainer(identity->maintainer, &error) ||
        !checkPackageLine("summary", identity->summary, &error) ||
        !checkPackageLine("categories", identity->categories, &error) ||
        (!identity->homepage.empty() && !checkPackageLine("homepage", identity->homepage, &error))) {
        return usageFailure(failure, error);
    }
    // The launcher takes the folder above its own for the runtime when its path holds a bin folder.
    const std::string launcherPath = "/" + packageInstallFolder(*identity) + "/" + source.command.launcher;
    if (pathHasBinFolder(launcherPath, false)) {
        return usageFailure(failure, "the launcher's path " + launcherPath +
                                         " would hold a bin folder, and the launcher would take the folder above its "
                                         "own for the runtime; give another --package");
    }
    if (identity->summary.size() > 80) return usageFailure(failure, "the summary is longer than 80 characters");
    identity->description = args.description ? *args.description
                                             : identity->appName + " " + identity->version + ", installed in /opt/" +
                                                   identity->package + " with the Java runtime it runs on. Start it " +
                                                   (identity->menuEntry ? "from the menu or " : "") +
                                                   "with the command " + identity->package + ".";
    if (identity->description.find_first_not_of(" \t\n") == std::string::npos) {
        return usageFailure(failure, "the description is empty");
    }
    if (!checkPackageText("description", identity->description, &error)) return usageFailure(failure, error);
    identity->copyright =
        args.copyright ? *args.copyright
                       : std::to_string(packageDateOf(source.date).year) + " " + vendorName(identity->maintainer);
    identity->startScript = startScriptName(false);
    identity->windowClass = packageWindowClassFor(source.command.mainClass);
    for (const std::string& value : args.fileAssociations) {
        PackageAssociation association;
        splitFileAssociation(value, identity->appName, &association.extension, &association.description);
        identity->associations.push_back(association);
    }
    if (!checkPackageAssociations(identity->associations, &error)) return usageFailure(failure, error);
    if (args.licenseFile && !readTextFile(*args.licenseFile, &identity->license, &error)) {
        return runFailure(failure, error);
    }
    return true;
}

bool planLinuxPackage(const PackageArguments& args, const std::string& extension,
                      bool (*checkVersion)(const std::string& version, std::string* error), PackageSource* source,
                      PackageIdentity* identity, std::vector<unsigned char>* icon, CommandFailure* failure) {
    const std::string name = fs::path(args.out).filename().string();
    if (name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return usageFailure(failure, "OUT must be a file name ending in " + extension);
    }
    return readPackageSource(args.dist, source, failure) &&
           planPackageMenuEntry(args, *source, identity, icon, failure) &&
           planPackageIdentity(args, *source, checkVersion, identity, failure);
}

std::string packageFileArgument(const fs::path& out) { return out.is_absolute() ? out.string() : "./" + out.string(); }
