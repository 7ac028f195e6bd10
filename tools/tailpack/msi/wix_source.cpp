#include "tools/tailpack/msi/wix_source.h"

#include <map>
#include <vector>

#include "formats/failure.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/xml_text.h"
#include "tools/tailpack/installer/installer_limits.h"
#include "tools/tailpack/installer/upgrade_id.h"
#include "tools/tailpack/msi/msi_names.h"
#include "tools/tailpack/msi/wixl_text.h"

namespace {

// The key under which the shortcuts' components record themselves: a
// component outside the install folder needs a registry value to stand for it.
std::string recordKey(const InstallerPlan& plan) { return "Software\\tailpack\\" + plan.upgradeId; }

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The install tree: each folder's id, its entries' Name values, and which
// file each path is.
struct Tree {
    std::map<std::string, std::string> folderIds;             // "" is the install folder
    std::map<std::string, std::vector<std::string>> folders;  // a folder's subfolders, in order
    std::map<std::string, std::vector<size_t>> files;         // a folder's files, by index, in order
    std::map<std::string, std::string> names;                 // an entry's Name value, by path
    size_t launcher = 0;                                      // the launcher's file index
};

Tree installTree(const InstallerPlan& plan) {
    Tree tree;
    tree.folderIds[""] = "INSTALLDIR";
    std::map<std::string, std::vector<std::string>> entries;  // by folder, for the short names
    for (size_t i = 0; i < plan.folders.size(); ++i) {
        const std::string& folder = plan.folders[i];
        tree.folderIds[folder] = "d" + std::to_string(i);
        tree.folders[parentOf(folder)].push_back(folder);
        entries[parentOf(folder)].push_back(folder);
    }
    for (size_t i = 0; i < plan.files.size(); ++i) {
        const std::string& target = plan.files[i].target;
        tree.files[parentOf(target)].push_back(i);
        entries[parentOf(target)].push_back(target);
        if (target == plan.command.launcher) tree.launcher = i;
    }
    for (const auto& folder : entries) {
        std::vector<std::string> names;
        for (const std::string& path : folder.second) names.push_back(nameOf(path));
        const std::vector<std::string> msiNames = msiFolderNames(names);
        for (size_t i = 0; i < names.size(); ++i) tree.names[folder.second[i]] = msiNames[i];
    }
    return tree;
}

void line(std::string* source, int indent, const std::string& text) {
    *source += std::string(static_cast<size_t>(indent) * 2, ' ') + text + "\n";
}

// An attribute: name="text", the text escaped for wixl's preprocessor and the XML.
std::string attribute(const std::string& name, const std::string& text) {
    return " " + name + "=\"" + xmlText(wixlText(text)) + "\"";
}

std::string win64(const InstallerPlan& plan) { return plan.wide ? " Win64=\"yes\"" : ""; }

std::string component(const MsiPlan& plan, const std::string& id, const std::string& key) {
    return "<Component" + attribute("Id", id) + attribute("Guid", componentGuid(plan.identity.upgradeId, key)) +
           win64(plan.identity) + ">";
}

// One folder of the install tree with its files, each file a component of
// its own, and one component that makes the folder (an empty one too) and
// removes it when the last file went.
void writeFolder(const MsiPlan& plan, const Tree& tree, const std::string& path, int indent, std::string* s) {
    const std::string& id = tree.folderIds.at(path);
    line(s, indent + 1, component(plan, "r" + id, "folder:" + path));
    line(s, indent + 2, "<CreateFolder/>");
    line(s, indent + 2, "<RemoveFolder" + attribute("Id", "x" + id) + " On=\"uninstall\"/>");
    line(s, indent + 1, "</Component>");
    const auto files = tree.files.find(path);
    if (files != tree.files.end()) {
        for (size_t index : files->second) {
            const InstallerFile& file = plan.identity.files[index];
            const std::string n = std::to_string(index);
            line(s, indent + 1, component(plan, "c" + n, "file:" + file.target));
            line(s, indent + 2,
                 "<File" + attribute("Id", "f" + n) + attribute("Name", tree.names.at(file.target)) +
                     attribute("Source", file.source) + " KeyPath=\"yes\"/>");
            line(s, indent + 1, "</Component>");
        }
    }
    const auto folders = tree.folders.find(path);
    if (folders == tree.folders.end()) return;
    for (const std::string& folder : folders->second) {
        line(
            s, indent + 1,
            "<Directory" + attribute("Id", tree.folderIds.at(folder)) + attribute("Name", tree.names.at(folder)) + ">");
        writeFolder(plan, tree, folder, indent + 1, s);
        line(s, indent + 1, "</Directory>");
    }
}

std::string registryRoot(const InstallerPlan& plan) { return plan.allUsers ? "HKLM" : "HKCU"; }

// The value that stands for a component outside the install folder.
std::string recordValue(const InstallerPlan& plan, const std::string& name) {
    return "<RegistryValue" + attribute("Root", registryRoot(plan)) + attribute("Key", recordKey(plan)) +
           attribute("Name", name) + " Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>";
}

// A shortcut that starts the launcher bare in the install folder: the start
// file gives it the start command. Without an icon of its own it shows the
// launcher's.
std::string shortcut(const MsiPlan& plan, const Tree& tree, const std::string& id) {
    return "<Shortcut" + attribute("Id", id) + attribute("Name", msiFolderNames({plan.identity.folderName})[0]) +
           attribute("Description", plan.identity.appName) +
           attribute("Target", "[#f" + std::to_string(tree.launcher) + "]") + " WorkingDirectory=\"INSTALLDIR\"/>";
}

void writeShortcuts(const MsiPlan& plan, const Tree& tree, int indent, std::string* s) {
    const InstallerPlan& identity = plan.identity;
    if (identity.menuShortcut) {
        line(s, indent, "<Directory Id=\"ProgramMenuFolder\">");
        int inner = indent + 1;
        if (!identity.menuGroup.empty()) {
            line(s, inner,
                 "<Directory Id=\"MenuGroup\"" + attribute("Name", msiFolderNames({identity.menuGroup})[0]) + ">");
            ++inner;
        }
        line(s, inner, component(plan, "MenuShortcut", "menu shortcut"));
        line(s, inner + 1, shortcut(plan, tree, "MenuShortcutLink"));
        if (!identity.menuGroup.empty()) line(s, inner + 1, "<RemoveFolder Id=\"MenuGroupRemoved\" On=\"uninstall\"/>");
        line(s, inner + 1, recordValue(identity, "MenuShortcut"));
        line(s, inner, "</Component>");
        if (!identity.menuGroup.empty()) line(s, indent + 1, "</Directory>");
        line(s, indent, "</Directory>");
    }
    if (identity.desktopShortcut) {
        line(s, indent, "<Directory Id=\"DesktopFolder\">");
        line(s, indent + 1, component(plan, "DesktopShortcut", "desktop shortcut"));
        line(s, indent + 2, shortcut(plan, tree, "DesktopShortcutLink"));
        line(s, indent + 2, recordValue(identity, "DesktopShortcut"));
        line(s, indent + 1, "</Component>");
        line(s, indent, "</Directory>");
    }
}

// The file associations, as the NSIS installer writes them, each in a
// component of its own under the install folder.
void writeAssociations(const MsiPlan& plan, const Tree& tree, int indent, std::string* s) {
    const InstallerPlan& identity = plan.identity;
    const std::string launcher = "[#f" + std::to_string(tree.launcher) + "]";
    for (size_t i = 0; i < identity.associations.size(); ++i) {
        const FileAssociation& association = identity.associations[i];
        const std::string progId = progIdFor(identity.upgradeId, association.extension);
        const std::string classes = "Software\\Classes\\";
        const auto value = [&](const std::string& key, const std::string& name, const std::string& text, bool keyPath) {
            return "<RegistryValue" + attribute("Root", registryRoot(identity)) + attribute("Key", classes + key) +
                   (name.empty() ? "" : attribute("Name", name)) + " Type=\"string\"" + attribute("Value", text) +
                   (keyPath ? " KeyPath=\"yes\"" : "") + "/>";
        };
        line(s, indent, component(plan, "a" + std::to_string(i), "association:" + association.extension));
        line(s, indent + 1, value(progId, "", formattedText(association.description), true));
        line(s, indent + 1, value(progId + "\\DefaultIcon", "", launcher + ",0", false));
        line(s, indent + 1, value(progId + "\\shell\\open\\command", "", "\"" + launcher + "\" \"%1\"", false));
        line(s, indent + 1, value("." + association.extension, "", progId, false));
        line(s, indent + 1, value("." + association.extension + "\\OpenWithProgids", progId, "", false));
        line(s, indent, "</Component>");
    }
}

// The programs list's entry: the Installer writes it from these properties.
void writeProperties(const MsiPlan& plan, int indent, std::string* s) {
    const InstallerPlan& identity = plan.identity;
    const auto property = [&](const std::string& id, const std::string& value) {
        line(s, indent, "<Property" + attribute("Id", id) + attribute("Value", value) + "/>");
    };
    if (!identity.allUsers) {
        property("ALLUSERS", "2");
        property("MSIINSTALLPERUSER", "1");
    }
    property("ARPPRODUCTICON", kMsiIconName);
    if (!plan.aboutUrl.empty()) property("ARPURLINFOABOUT", plan.aboutUrl);
    property("ARPNOMODIFY", "1");
    property("ARPNOREPAIR", "1");
    // The install folder is known once costed; RegisterProduct writes it.
    line(s, indent, "<CustomAction Id=\"SetInstallLocation\" Property=\"ARPINSTALLLOCATION\" Value=\"[INSTALLDIR]\"/>");
    line(s, indent, "<InstallExecuteSequence>");
    line(s, indent + 1, "<Custom Action=\"SetInstallLocation\" Sequence=\"1001\"/>");
    line(s, indent + 1, "<RemoveExistingProducts After=\"InstallValidate\"/>");
    line(s, indent, "</InstallExecuteSequence>");
}

// Older versions under the upgrade id, and a build of this same version
// (each build has a product code of its own: "1.0" made again, or "2.0-rc2"
// after "2.0-rc1", which ProductVersion cannot tell apart), are removed once
// this one is validated; a newer one is refused. wixl's MajorUpgrade knows
// neither AllowSameVersionUpgrades (the same version stayed beside the
// installed one, a second entry in the programs list) nor AllowDowngrades,
// and its UpgradeVersion ignores IncludeMaximum, so these are rows of the
// tool's own whose maximum, never included, is the version after this one.
// A plan that allows a downgrade finds every version, as does the last
// version there is.
void writeUpgrade(const MsiPlan& plan, int indent, std::string* s) {
    const InstallerPlan& identity = plan.identity;
    const std::string next = identity.allowDowngrade ? "" : nextProductVersion(plan.productVersion);
    line(s, indent, "<Upgrade" + attribute("Id", identity.upgradeId) + ">");
    line(s, indent + 1,
         "<UpgradeVersion Minimum=\"0.0.0\" IncludeMinimum=\"yes\"" + (next.empty() ? "" : attribute("Maximum", next)) +
             " Property=\"WIX_UPGRADE_DETECTED\"/>");
    if (!next.empty()) {
        line(s, indent + 1,
             "<UpgradeVersion" + attribute("Minimum", plan.productVersion) +
                 " IncludeMinimum=\"no\" OnlyDetect=\"yes\" Property=\"WIX_DOWNGRADE_DETECTED\"/>");
    }
    line(s, indent, "</Upgrade>");
    if (next.empty()) return;
    const std::string downgrade = "A newer version of " + identity.appName +
                                  " is installed. Uninstall it first to go back to version " + identity.appVersion +
                                  ".";
    line(s, indent,
         "<Condition" + attribute("Message", formattedText(downgrade)) + ">NOT WIX_DOWNGRADE_DETECTED</Condition>");
}

// The NSIS installer's copy of the same application, found by its record (its
// programs-list entry under the upgrade id) as that installer finds it,
// is refused: both would own one folder's files and remove them with it.
// Only an install is: the search runs on an uninstall too, and a copy that
// the NSIS installer put in another folder after this one must not keep
// this one from going.
void writeInstallerCopyCheck(const MsiPlan& plan, int indent, std::string* s) {
    const InstallerPlan& identity = plan.identity;
    line(s, indent, "<Property Id=\"INSTALLERCOPY\">");
    line(s, indent + 1,
         "<RegistrySearch Id=\"InstallerRecord\"" + attribute("Root", registryRoot(identity)) +
             attribute("Key", std::string(kUninstallKey) + identity.upgradeId) +
             " Name=\"InstallLocation\" Type=\"raw\"" + win64(identity) + "/>");
    line(s, indent, "</Property>");
    const std::string message = formattedText(identity.appName + " is installed by its setup program in ") +
                                "[INSTALLERCOPY]" + formattedText("; uninstall it first.");
    line(s, indent, "<Condition" + attribute("Message", message) + ">Installed OR NOT INSTALLERCOPY</Condition>");
}

// A folder given on msiexec's command line (INSTALLDIR=...) that holds a
// character which splits the class path is refused, as the NSIS installer
// refuses it: the launcher could not find its files there. No default
// folder holds one.
void writeFolderCheck(const MsiPlan& plan, int indent, std::string* s) {
    const std::string separators = classPathSeparators();
    std::string holds;
    for (char c : separators) holds += std::string(holds.empty() ? "" : " OR ") + "INSTALLDIR >< \"" + c + "\"";
    const std::string quoted = "\"" + separators + "\"";
    const std::string message =
        formattedText("The folder ") + "[INSTALLDIR]" +
        formattedText(" holds " + quoted + ", which separates the entries of the class path: " + plan.identity.appName +
                      " could not find its files there. Choose a " + "folder without " + quoted + ".");
    line(s, indent,
         "<Condition" + attribute("Message", message) + ">" + xmlText("Installed OR NOT (" + holds + ")") +
             "</Condition>");
}

void writeFeature(const MsiPlan& plan, const Tree& tree, int indent, std::string* s) {
    const InstallerPlan& identity = plan.identity;
    line(s, indent, "<Feature Id=\"Application\" Level=\"1\">");
    const auto ref = [&](const std::string& id) { line(s, indent + 1, "<ComponentRef" + attribute("Id", id) + "/>"); };
    for (const auto& folder : tree.folderIds) ref("r" + folder.second);
    for (size_t i = 0; i < identity.files.size(); ++i) ref("c" + std::to_string(i));
    for (size_t i = 0; i < identity.associations.size(); ++i) ref("a" + std::to_string(i));
    if (plan.licenseSource.size() > 0) ref("License");
    if (identity.menuShortcut) ref("MenuShortcut");
    if (identity.desktopShortcut) ref("DesktopShortcut");
    line(s, indent, "</Feature>");
}

// Why a character outside Windows-1252 is refused.
const char kCodePageReason[] = "the package's code page, the only one wixl writes";
// Why "$(" is refused.
const char kVariableReason[] = "\"$(\", which wixl reads as a variable of its own whatever the escape";

bool checkText(const char* what, const std::string& text, std::string* error) {
    if (!inPackageCodePage(text)) {
        return fail(error,
                    std::string(what) + " \"" + text + "\" holds a character outside Windows-1252, " + kCodePageReason);
    }
    if (hasControlByte(text))
        return fail(error, std::string(what) + " holds a control character, which Windows Installer cannot hold");
    if (hasWixlVariable(text)) return fail(error, std::string(what) + " \"" + text + "\" holds " + kVariableReason);
    if (utf16Length(text) > kMsiTextLimit) {
        return fail(error, std::string(what) + " is longer than " + std::to_string(kMsiTextLimit) +
                               " characters, the most the package's tables hold");
    }
    return true;
}

}  // namespace

std::string formattedText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == '{' || c == '}') {
            out += std::string("[\\") + c + "]";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool checkMsiPlan(const MsiPlan& plan, std::string* error) {
    const InstallerPlan& identity = plan.identity;
    if (!checkInstallerPlan(identity, error)) return false;
    std::vector<PlanText> texts = planTexts(identity);
    texts.push_back({"the Start-menu folder's name", identity.menuGroup});
    texts.push_back({"the about link", plan.aboutUrl});
    for (const PlanText& text : texts) {
        if (!checkText(text.what, text.value, error)) return false;
    }
    for (const FileAssociation& association : identity.associations) {
        if (!checkText("a file type's description", association.description, error)) return false;
    }
    // The files' and the folders' names, in the package's code page too.
    std::vector<std::string> names;
    for (const std::string& folder : identity.folders) names.push_back(nameOf(folder));
    for (const InstallerFile& file : identity.files) names.push_back(nameOf(file.target));
    for (const std::string& name : names) {
        if (!inPackageCodePage(name)) {
            return fail(error, "the distribution's entry \"" + name + "\" holds a character outside Windows-1252, " +
                                   kCodePageReason);
        }
        if (hasWixlVariable(name))
            return fail(error, "the distribution's entry \"" + name + "\" holds " + kVariableReason);
    }
    std::string canonical;
    if (!parseBracedUuid(plan.productCode, &canonical)) return fail(error, "the product code is not a GUID in braces");
    if (!plan.aboutUrl.empty() && plan.aboutUrl.rfind("https://", 0) != 0 && plan.aboutUrl.rfind("http://", 0) != 0) {
        return fail(error, "the about link \"" + plan.aboutUrl + "\" is not an http: or https: address");
    }
    std::string version;
    if (!msiProductVersion(identity.productVersion, &version, error)) return false;
    if (version != plan.productVersion) return fail(error, "the ProductVersion does not follow the version");
    return true;
}

std::string wixSource(const MsiPlan& plan) {
    const InstallerPlan& identity = plan.identity;
    const Tree tree = installTree(identity);
    std::string s;
    line(&s, 0, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    line(&s, 0, "<!-- Made by tailpack msi from a distribution of tailpack bundle; made again, never edited. -->");
    line(&s, 0, "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">");
    line(&s, 1,
         "<Product" + attribute("Id", plan.productCode) + attribute("Name", identity.appName) +
             " Language=\"1033\" Codepage=\"1252\"" + attribute("Version", plan.productVersion) +
             attribute("Manufacturer", identity.publisher) + attribute("UpgradeCode", identity.upgradeId) + ">");
    line(&s, 2,
         std::string("<Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"") +
             (identity.allUsers ? "perMachine" : "perUser") + "\"" + attribute("Description", identity.appName) +
             attribute("Manufacturer", identity.publisher) + attribute("Comments", identity.copyright) + "/>");
    line(&s, 2, "<Media Id=\"1\" Cabinet=\"files.cab\" EmbedCab=\"yes\"/>");
    writeUpgrade(plan, 2, &s);
    writeInstallerCopyCheck(plan, 2, &s);
    writeFolderCheck(plan, 2, &s);
    line(&s, 2, "<Icon" + attribute("Id", kMsiIconName) + attribute("SourceFile", plan.iconFile) + "/>");
    writeProperties(plan, 2, &s);
    line(&s, 2, "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">");
    int indent = 3;
    if (identity.allUsers) {
        line(&s, 3,
             std::string("<Directory Id=\"") + (identity.wide ? "ProgramFiles64Folder" : "ProgramFilesFolder") + "\">");
    } else {
        // Where Windows puts a per-user package's Program Files, named as it is, so that Wine (which
        // ignores MSIINSTALLPERUSER) installs there too.
        line(&s, 3, "<Directory Id=\"LocalAppDataFolder\">");
        line(&s, 4, "<Directory Id=\"UserProgramsFolder\" Name=\"Programs\">");
        ++indent;
    }
    line(&s, indent + 1,
         "<Directory Id=\"INSTALLDIR\"" + attribute("Name", msiFolderNames({identity.folderName})[0]) + ">");
    writeFolder(plan, tree, "", indent + 1, &s);
    writeAssociations(plan, tree, indent + 2, &s);
    if (!plan.licenseSource.empty()) {
        line(&s, indent + 2, component(plan, "License", "license:" + plan.licenseName));
        line(&s, indent + 3,
             "<File Id=\"LicenseFile\"" + attribute("Name", plan.licenseName) +
                 attribute("Source", plan.licenseSource) + " KeyPath=\"yes\"/>");
        line(&s, indent + 2, "</Component>");
    }
    line(&s, indent + 1, "</Directory>");
    if (!identity.allUsers) line(&s, 4, "</Directory>");
    line(&s, 3, "</Directory>");
    writeShortcuts(plan, tree, 3, &s);
    line(&s, 2, "</Directory>");
    writeFeature(plan, tree, 2, &s);
    line(&s, 1, "</Product>");
    line(&s, 0, "</Wix>");
    return s;
}
