#include "tools/tailpack/commands/windows_identity.h"

#include <array>
#include <memory>
#include <set>
#include <system_error>

#include "formats/failure.h"
#include "formats/pe/pe_resources.h"
#include "formats/pe_image.h"
#include "runtime/runtime_name_override.h"
#include "tail/tail_marker.h"
#include "text/utf16_text.h"
#include "tools/tailpack/dist/start_record.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/installer/makensis.h"
#include "tools/tailpack/installer/upgrade_id.h"
#include "tools/tailpack/wrapper/input_layout.h"
#include "tools/tailpack/wrapper/wrapper_view.h"

namespace fs = std::filesystem;

namespace {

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

// The namespace of the upgrade ids made from a publisher's and an application's names.
const std::array<uint8_t, 16> kUpgradeIdSpace = {0x6b, 0x1e, 0x3a, 0x52, 0x0c, 0x9d, 0x4f, 0x21,
                                                 0x8a, 0x77, 0x15, 0xe4, 0x60, 0xb3, 0x2d, 0x9f};

// The application's name, version, publisher and copyright; every missing one in one refusal, so that
// one more run completes the command.
bool planNames(const WindowsIdentityArguments& args, const std::vector<unsigned char>& launcher, const TailView& tail,
               InstallerPlan* plan, CommandFailure* failure) {
    plan->appName = args.appName.value_or(tail.record.values[0]);
    plan->appVersion = args.appVersion.value_or(tail.record.values[1]);
    // --publisher is the vendor's specific name; --vendor stands for it.
    plan->publisher = args.publisher ? *args.publisher
                      : args.vendor  ? vendorName(*args.vendor)
                                     : stampedString(launcher, "CompanyName");
    plan->copyright = args.copyright ? *args.copyright : stampedString(launcher, "LegalCopyright");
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
    return true;
}

}  // namespace

std::vector<OptionRule> windowsIdentityOptions(WindowsIdentityArguments* args, const std::string& license,
                                               const std::string& signs) {
    return {
        maybeOption("app-name", "NAME", &args->appName, "the name shown (default: the launcher's App Name tail field)"),
        maybeOption("app-version", "V", &args->appVersion,
                    "the version shown (default: the launcher's App Version tail field); it must begin "
                    "with a number, for the version block"),
        maybeOption(kVendorOption, "NAME", &args->vendor,
                    "who ships the application, as bundle --vendor takes it (\"NAME\" or \"NAME "
                    "<ADDRESS>\"): the publisher, NAME (default: the launcher's CompanyName, once stamped)"),
        maybeOption("publisher", "NAME", &args->publisher, "the publisher, instead of --vendor's name"),
        maybeOption("copyright", "TEXT", &args->copyright,
                    "the package's copyright line (default: the launcher's LegalCopyright, once stamped)"),
        maybeOption("folder-name", "NAME", &args->folderName,
                    "the install folder's and the shortcut's name (default: the application's name "
                    "without the characters file names cannot hold and without \";\", which the class "
                    "path cannot hold)"),
        flagOption("all-users", &args->allUsers, "install for every user into Program Files (needs an administrator)"),
        flagOption("desktop-shortcut", &args->desktopShortcut, "a desktop shortcut as well"),
        flagOption("menu-shortcut", &args->menuShortcut,
                   "the Start-menu shortcut also for a command-line tool (a distribution bundled with "
                   "--console), whose package makes none by default"),
        textOption("menu-group", "NAME", &args->menuGroup,
                   "put the Start-menu shortcut in a folder NAME of the Start menu"),
        maybeOption("license-file", "FILE", &args->licenseFile, license),
        listOption("file-association", "EXT[=DESCRIPTION]", &args->fileAssociations,
                   "open files ending in .EXT with the application (the file its first argument), "
                   "for the user or all users as installed, with the launcher's icon; DESCRIPTION "
                   "names the file type (default: \"NAME file (.EXT)\"); may be repeated"),
        maybeOption("upgrade-id", "GUID", &args->upgradeId,
                    "the id, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, by which every version finds the "
                    "installed one, the same for installer and msi (default: made from the publisher and the "
                    "application's name, and printed: give it to later versions if either changes)"),
        flagOption("allow-downgrade", &args->allowDowngrade,
                   "install over a newer installed version instead of refusing"),
        maybeOption("sign-command", "CMD", &args->signCommand,
                    "sign " + signs +
                        ": CMD runs in a shell in the current folder with %1 standing for the file, which it "
                        "signs in place and ends with exit code 0"),
    };
}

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

bool readWindowsDistribution(const fs::path& dist, StartScriptPlan* command, std::vector<unsigned char>* launcher,
                             CommandFailure* failure) {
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
    const std::string& name = command->launcher;
    if (!readFileBytes(dist / name, launcher, &error)) return runFailure(failure, error);
    const TailView tail = viewTail(*launcher);
    if (!tail.found) {
        return runFailure(failure, "the launcher " + name +
                                       " carries no wrapper tail; give it one (tailpack write or bundle) before "
                                       "packaging it");
    }
    if (!isWindowsKind(tail.kind)) return runFailure(failure, "the launcher " + name + " is not a Windows program");
    // Signing comes after the tail: a tail behind the signature's table is outside what the signature covers.
    const InputLayout layout = analyzeInput(*launcher, buildTailMarker());
    if (layout.certificate.present && layout.hasTail && layout.tailOffset >= layout.certificate.offset) {
        return runFailure(failure, "the launcher " + name +
                                       " got its tail after it was signed, outside what the signature covers; stamp "
                                       "it, give it its tail, then sign it");
    }
    return true;
}

bool planWindowsIdentity(const WindowsIdentityArguments& args, const std::vector<unsigned char>& launcher,
                         InstallerPlan* plan, CommandFailure* failure) {
    if (!planNames(args, launcher, viewTail(launcher), plan, failure)) return false;
    plan->allUsers = args.allUsers;
    plan->desktopShortcut = args.desktopShortcut;
    plan->allowDowngrade = args.allowDowngrade;
    plan->menuGroup = args.menuGroup;
    // A command-line tool is started from a console, not from the Start menu.
    plan->menuShortcut = args.menuShortcut || !plan->command.console;
    if (!plan->menuShortcut && !plan->menuGroup.empty()) {
        return usageFailure(failure,
                            "--menu-group is for the Start-menu shortcut, which the package of a command-line "
                            "tool (bundled with --console) makes only with --menu-shortcut");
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

bool readSignCommand(const WindowsIdentityArguments& args, std::string* command, CommandFailure* failure) {
    if (!args.signCommand) return true;
    if (args.signCommand->find("%1") == std::string::npos) {
        return usageFailure(failure, "--sign-command must name the file to sign as %1");
    }
    *command = *args.signCommand;
    return true;
}

bool readLicenseFile(const WindowsIdentityArguments& args, std::vector<unsigned char>* license, std::string* name,
                     CommandFailure* failure) {
    if (!args.licenseFile) return true;
    std::string error;
    if (!readFileBytes(*args.licenseFile, license, &error)) return runFailure(failure, "the license: " + error);
    if (!licenseForMakensis(license, name)) {
        return runFailure(failure, "the license " + *args.licenseFile + " is neither RTF nor UTF-8 text");
    }
    return true;
}
