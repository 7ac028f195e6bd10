#include "tools/tailpack/msi/wix_source.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/tailpack/sample_plan.h"
#include "tools/tailpack/msi/msi_names.h"

namespace {

MsiPlan sampleMsiPlan(const std::string& appName) {
    MsiPlan plan;
    plan.identity = samplePlan(appName);
    plan.productCode = "{11111111-2222-4333-8444-555555555555}";
    plan.productVersion = "1.0.0";
    plan.iconFile = "launcher.ico";
    return plan;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The value of every attribute `name` in the source, as written (escaped).
std::vector<std::string> attributes(const std::string& source, const std::string& name) {
    std::vector<std::string> values;
    const std::regex pattern(" " + name + "=\"([^\"]*)\"");
    for (std::sregex_iterator it(source.begin(), source.end(), pattern), end; it != end; ++it) {
        values.push_back((*it)[1]);
    }
    return values;
}

TEST(WixSource, AHostileNameStaysInsideItsAttributesAndFormatsNothing) {
    const std::string hostile = "Zo\xC3\xAB \"Q\" & <b> 'c' [INSTALLDIR] {x} %1";
    MsiPlan plan = sampleMsiPlan(hostile);
    plan.identity.publisher = hostile;
    plan.identity.associations = {{"tpd", hostile}};
    std::string error;
    ASSERT_TRUE(checkMsiPlan(plan, &error)) << error;
    const std::string source = wixSource(plan);
    // Every quote, "<" and "&" of the values is an entity: each element still opens and closes where it should.
    EXPECT_EQ(source.find(hostile), std::string::npos);
    const std::string escaped = "Zo\xC3\xAB &quot;Q&quot; &amp; &lt;b&gt; &apos;c&apos; [INSTALLDIR] {x} %1";
    EXPECT_EQ(attributes(source, "Name")[0], escaped);
    EXPECT_EQ(attributes(source, "Manufacturer")[0], escaped);
    // Where the Installer formats the text (the registry's values, the downgrade message), brackets and
    // braces are its escapes.
    const std::string formatted =
        "Zo\xC3\xAB &quot;Q&quot; &amp; &lt;b&gt; &apos;c&apos; [\\[]INSTALLDIR[\\]] [\\{]x[\\}] %1";
    EXPECT_EQ(count(source, "Value=\"" + formatted + "\""), 1u) << source;
    EXPECT_NE(source.find("<Condition Message=\"A newer version of " + formatted), std::string::npos);
    EXPECT_EQ(count(source, "<"), count(source, ">"));
}

TEST(WixSource, ForOneUserOrForAll) {
    struct Case {
        bool allUsers;
        bool wide;
        const char* folder;
        const char* root;
        const char* scope;
    };
    const Case cases[] = {
        {false, false, "<Directory Id=\"LocalAppDataFolder\">", "HKCU", "perUser"},
        {false, true, "<Directory Id=\"LocalAppDataFolder\">", "HKCU", "perUser"},
        {true, false, "<Directory Id=\"ProgramFilesFolder\">", "HKLM", "perMachine"},
        {true, true, "<Directory Id=\"ProgramFiles64Folder\">", "HKLM", "perMachine"},
    };
    for (const Case& c : cases) {
        MsiPlan plan = sampleMsiPlan("Demo");
        plan.identity.allUsers = c.allUsers;
        plan.identity.wide = c.wide;
        plan.identity.desktopShortcut = true;
        plan.identity.associations = {{"tpd", "Doc"}};
        std::string error;
        ASSERT_TRUE(checkMsiPlan(plan, &error)) << error;
        const std::string source = wixSource(plan);
        const std::string what = std::string(c.scope) + (c.wide ? " 64" : " 32");
        EXPECT_EQ(count(source, c.folder), 1u) << what;
        EXPECT_EQ(count(source, std::string("InstallScope=\"") + c.scope + "\""), 1u) << what;
        EXPECT_EQ(count(source, "<Property Id=\"ALLUSERS\" Value=\"2\"/>"), c.allUsers ? 0u : 1u) << what;
        EXPECT_EQ(count(source, "<Property Id=\"MSIINSTALLPERUSER\" Value=\"1\"/>"), c.allUsers ? 0u : 1u) << what;
        // Every registry value under the one root (the shortcuts' records and the associations' keys),
        // and the search for the NSIS installer's record.
        const std::vector<std::string> roots = attributes(source, "Root");
        EXPECT_EQ(roots, std::vector<std::string>(8, c.root)) << what;
        // Each component, and the search, in the launcher's width.
        EXPECT_EQ(count(source, "Win64=\"yes\""), c.wide ? count(source, "<Component ") + 1 : 0u) << what;
        EXPECT_EQ(count(source, "Win64"), count(source, "Win64=\"yes\"")) << what;
    }
}

TEST(WixSource, ShortcutsStartTheLauncherBareInTheInstallFolder) {
    MsiPlan plan = sampleMsiPlan("Hello Demo");
    plan.identity.desktopShortcut = true;
    plan.identity.menuGroup = "Demo Group";
    std::string error;
    ASSERT_TRUE(checkMsiPlan(plan, &error)) << error;
    const std::string source = wixSource(plan);
    // The launcher is the third file, launch/Demo.exe.
    EXPECT_NE(source.find("<File Id=\"f2\" Name=\"Demo.exe\" Source=\"files/2\" KeyPath=\"yes\"/>"), std::string::npos);
    const std::string link =
        "Name=\"HELLOD~1|Hello Demo\" Description=\"Hello Demo\" Target=\"[#f2]\" WorkingDirectory=\"INSTALLDIR\"/>";
    EXPECT_EQ(count(source, link), 2u) << source;
    EXPECT_EQ(count(source, "Arguments"), 0u);
    EXPECT_NE(source.find("<Directory Id=\"MenuGroup\" Name=\"DEMOGR~1|Demo Group\">"), std::string::npos);
    EXPECT_NE(source.find("<RemoveFolder Id=\"MenuGroupRemoved\" On=\"uninstall\"/>"), std::string::npos);

    // No Start-menu shortcut: none, and no record of one.
    plan.identity.menuShortcut = false;
    plan.identity.menuGroup.clear();
    const std::string without = wixSource(plan);
    EXPECT_EQ(count(without, "ProgramMenuFolder"), 0u);
    EXPECT_EQ(count(without, "<Shortcut "), 1u);
}

TEST(WixSource, EveryVersionInstallsEachFileUnderTheSameComponent) {
    MsiPlan first = sampleMsiPlan("Demo");
    MsiPlan second = sampleMsiPlan("Demo");
    second.identity.appVersion = "1.1";
    second.identity.productVersion = "1.1.0.0";
    second.productVersion = "1.1.0";
    second.productCode = "{11111111-2222-4333-8444-555555555556}";
    std::string error;
    ASSERT_TRUE(checkMsiPlan(first, &error) && checkMsiPlan(second, &error)) << error;
    const std::vector<std::string> guids = attributes(wixSource(first), "Guid");
    EXPECT_EQ(guids, attributes(wixSource(second), "Guid"));
    // One component for each file and each folder (the install folder's too), none twice.
    EXPECT_EQ(guids.size(), first.identity.files.size() + first.identity.folders.size() + 2);  // + the menu shortcut
    EXPECT_EQ(std::set<std::string>(guids.begin(), guids.end()).size(), guids.size());
    EXPECT_EQ(guids[0], componentGuid(first.identity.upgradeId, "folder:"));
    const std::string source = wixSource(second);
    EXPECT_NE(source.find("Id=\"{11111111-2222-4333-8444-555555555556}\""), std::string::npos);
    EXPECT_NE(source.find("UpgradeCode=\"{886313E1-3B8A-5372-9B90-0C9AEE199E5D}\""), std::string::npos);
    EXPECT_NE(source.find("Version=\"1.1.0\""), std::string::npos);
    // This version's other builds and older ones are replaced, a newer one refused; after the last version
    // there is, nothing is newer.
    EXPECT_NE(source.find("<UpgradeVersion Minimum=\"0.0.0\" IncludeMinimum=\"yes\" Maximum=\"1.1.1\" "
                          "Property=\"WIX_UPGRADE_DETECTED\"/>\n"
                          "      <UpgradeVersion Minimum=\"1.1.0\" IncludeMinimum=\"no\" OnlyDetect=\"yes\" "
                          "Property=\"WIX_DOWNGRADE_DETECTED\"/>"),
              std::string::npos)
        << source;
    EXPECT_EQ(count(source, ">NOT WIX_DOWNGRADE_DETECTED</Condition>"), 1u);
    MsiPlan last = second;
    last.productVersion = "255.255.65535";
    EXPECT_EQ(count(wixSource(last), "WIX_DOWNGRADE_DETECTED"), 0u);
    EXPECT_EQ(count(wixSource(last), "Maximum"), 0u);
    // A downgrade is refused unless the plan allows it: then every version under the id is replaced.
    second.identity.allowDowngrade = true;
    const std::string downgrading = wixSource(second);
    EXPECT_EQ(count(downgrading, "MajorUpgrade"), 0u);
    EXPECT_NE(downgrading.find("<Upgrade Id=\"{886313E1-3B8A-5372-9B90-0C9AEE199E5D}\">\n"
                               "      <UpgradeVersion Minimum=\"0.0.0\" IncludeMinimum=\"yes\" "
                               "Property=\"WIX_UPGRADE_DETECTED\"/>"),
              std::string::npos)
        << downgrading;
    EXPECT_EQ(count(downgrading, "<RemoveExistingProducts After=\"InstallValidate\"/>"), 1u);
}

TEST(WixSource, TheProgramsListEntryAndTheLicense) {
    MsiPlan plan = sampleMsiPlan("Demo");
    plan.aboutUrl = "https://example.com/demo?a=1&b=2";
    plan.licenseSource = "license.rtf";
    plan.licenseName = "license.rtf";
    std::string error;
    ASSERT_TRUE(checkMsiPlan(plan, &error)) << error;
    const std::string source = wixSource(plan);
    for (const char* part :
         {"<Property Id=\"ARPURLINFOABOUT\" Value=\"https://example.com/demo?a=1&amp;b=2\"/>",
          "<Property Id=\"ARPPRODUCTICON\" Value=\"launcher.ico\"/>",
          "<Icon Id=\"launcher.ico\" SourceFile=\"launcher.ico\"/>",
          "<File Id=\"LicenseFile\" Name=\"license.rtf\" Source=\"license.rtf\" KeyPath=\"yes\"/>",
          "<ComponentRef Id=\"License\"/>", "Property=\"ARPINSTALLLOCATION\" Value=\"[INSTALLDIR]\""}) {
        EXPECT_NE(source.find(part), std::string::npos) << part;
    }
}

TEST(WixSource, TheNsisInstallersCopyIsFoundByItsRecordAndRefused) {
    for (bool allUsers : {false, true}) {
        MsiPlan plan = sampleMsiPlan("Demo [1]");
        plan.identity.allUsers = allUsers;
        plan.identity.wide = allUsers;
        const std::string source = wixSource(plan);
        const std::string search = std::string("<RegistrySearch Id=\"InstallerRecord\" Root=\"") +
                                   (allUsers ? "HKLM" : "HKCU") +
                                   "\" Key=\"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                   "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}\" Name=\"InstallLocation\" Type=\"raw\"" +
                                   (allUsers ? " Win64=\"yes\"" : "") + "/>";
        EXPECT_EQ(count(source, search), 1u) << source;
        EXPECT_EQ(count(source,
                        "<Condition Message=\"Demo [\\[]1[\\]] is installed by its setup program in "
                        "[INSTALLERCOPY]; uninstall it first.\">Installed OR NOT INSTALLERCOPY</Condition>"),
                  1u)
            << source;
    }
}

TEST(WixSource, PlansThatMakeNoPackageAreRefused) {
    struct Case {
        const char* what;
        void (*change)(MsiPlan*);
        const char* message;
    };
    const Case cases[] = {
        {"a line break in the name", [](MsiPlan* p) { p->identity.appName = "Two\nLines"; }, "control character"},
        {"a tab in the publisher", [](MsiPlan* p) { p->identity.publisher = "P\tQ"; }, "control character"},
        {"a publisher of 256", [](MsiPlan* p) { p->identity.publisher = std::string(256, 'P'); }, "255"},
        {"a description of 256",
         [](MsiPlan* p) {
             p->identity.associations = {{"tpd", std::string(256, 'd')}};
         },
         "255"},
        {"a major of 256", [](MsiPlan* p) { p->identity.productVersion = "256.0.0.0"; }, "at most 255"},
        {"a fourth number", [](MsiPlan* p) { p->identity.productVersion = "1.0.0.1"; }, "fourth number"},
        {"another ProductVersion", [](MsiPlan* p) { p->productVersion = "1.0.1"; }, "ProductVersion"},
        {"no product code", [](MsiPlan* p) { p->productCode = "1234"; }, "product code"},
        {"an about link of another scheme", [](MsiPlan* p) { p->aboutUrl = "file:///c:/x"; }, "http"},
        {"a path past Windows' limit",
         [](MsiPlan* p) {
             p->identity.files.push_back({"files/3", "app/" + std::string(240, 'x')});
         },
         "characters"},
        {"a bad upgrade id", [](MsiPlan* p) { p->identity.upgradeId = "{x}"; }, "upgrade id"},
        {"a Cyrillic folder name", [](MsiPlan* p) { p->identity.folderName = "\xD0\x94\xD0\xB5\xD0\xBC\xD0\xBE"; },
         "Windows-1252"},
        {"a Cyrillic publisher", [](MsiPlan* p) { p->identity.publisher = "\xD0\x94 Co"; }, "Windows-1252"},
        {"a Greek file name",
         [](MsiPlan* p) {
             p->identity.files.push_back({"files/3", "app/\xCE\xA9.jar"});
         },
         "Windows-1252"},
    };
    for (const Case& c : cases) {
        MsiPlan plan = sampleMsiPlan("Demo");
        c.change(&plan);
        std::string error;
        EXPECT_FALSE(checkMsiPlan(plan, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

}  // namespace
