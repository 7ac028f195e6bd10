#include "tools/tailpack/msi/msi_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/files/xml_text.h"

namespace {

TEST(MsiNames, IdentifiersAndShortNamesByTheInstallersRules) {
    struct Case {
        std::string text;
        bool identifier;
        bool shortName;
    };
    const Case cases[] = {
        {"INSTALLDIR", true, false},
        {"f12", true, true},
        {"_x.y", true, true},
        {"1abc", false, true},
        {"a-b", false, true},
        {"", false, false},
        {std::string(72, 'a'), true, false},
        {std::string(73, 'a'), false, false},
        {"Demo.exe", true, true},
        {"app.jar", true, true},
        {"ABCDEFGH.TXT", true, true},
        {"ABCDEFGHI.TX", true, false},
        {"a.jarx", true, false},
        {"run me.bat", false, false},
        {"a.b.c", true, false},
        {"trail.", true, false},
        {"x+y", false, false},
        {"Zo\xC3\xAB", false, false},
        {"semi;colon", false, false},
        {"~1", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isMsiIdentifier(c.text), c.identifier) << c.text;
        EXPECT_EQ(isShortName(c.text), c.shortName) << c.text;
    }
}

TEST(MsiNames, TheVersionAfterAProductVersion) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.0.0", "1.0.1"},       {"2.5.65534", "2.5.65535"},         {"2.5.65535", "2.6.0"},
        {"2.255.65535", "3.0.0"}, {"255.255.65534", "255.255.65535"}, {"255.255.65535", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nextProductVersion(c.first), c.second) << c.first;
}

TEST(MsiNames, EveryLongNameGetsAShortNameOfItsOwnInItsFolder) {
    // "LONGNA~1.TXT" is taken by a file of that very name; the others number on past it, across ten.
    std::vector<std::string> names = {"LONGNA~1.TXT", "rt-std-17-full", "JreNameOverride", "Zo\xC3\xAB file.txt"};
    for (int i = 0; i < 11; ++i) names.push_back("long name " + std::to_string(i) + ".txt");
    const std::vector<std::string> out = msiFolderNames(names);
    ASSERT_EQ(out.size(), names.size());
    EXPECT_EQ(out[0], "LONGNA~1.TXT");
    EXPECT_EQ(out[1], "RTSTD1~1|rt-std-17-full");
    EXPECT_EQ(out[2], "JRENAM~1|JreNameOverride");
    EXPECT_EQ(out[3], "ZOFILE~1.TXT|Zo\xC3\xAB file.txt");
    EXPECT_EQ(out[4], "LONGNA~2.TXT|long name 0.txt");
    EXPECT_EQ(out.back(), "LONGN~12.TXT|long name 10.txt");
    std::set<std::string> shortNames;
    for (size_t i = 0; i < out.size(); ++i) {
        const std::string shortName = out[i].substr(0, out[i].find('|'));
        EXPECT_TRUE(isShortName(shortName)) << out[i];
        EXPECT_TRUE(shortNames.insert(lowerCase(shortName)).second) << out[i];
        if (i > 0) {
            EXPECT_EQ(out[i].substr(out[i].find('|') + 1), names[i]);
        }
    }
    // A name of no letter or digit still gets one.
    EXPECT_EQ(msiFolderNames({"+++"})[0], "_~1|+++");
}

TEST(MsiNames, WixlNamesOnlyWhatWindows1252Holds) {
    for (const char* name : {"Demo", "Zo\xC3\xAB \xC3\xA9t\xC3\xA9", "\xE2\x82\xAC 5", "\xC5\x93uvre \xE2\x80\x94 x"}) {
        EXPECT_TRUE(inPackageCodePage(name)) << name;
    }
    for (const char* name : {"\xD0\x94\xD0\xB5\xD0\xBC\xD0\xBE", "\xC5\x82", "\xCE\xA9", "\xE6\x97\xA5", "bad \xC3"}) {
        EXPECT_FALSE(inPackageCodePage(name)) << name;
    }
}

TEST(MsiNames, ProductVersionIsThreeNumbersWithinTheInstallersLimits) {
    struct Case {
        std::string four;
        bool accepted;
        std::string version;
    };
    const Case cases[] = {
        {"1.0.0.0", true, "1.0.0"},   {"255.255.65535.0", true, "255.255.65535"},
        {"2.5.17.0", true, "2.5.17"}, {"256.0.0.0", false, ""},
        {"1.256.0.0", false, ""},     {"1.0.65535.0", true, "1.0.65535"},
        {"1.2.3.4", false, ""},       {"0.0.0.0", true, "0.0.0"},
    };
    for (const Case& c : cases) {
        std::string version;
        std::string error;
        EXPECT_EQ(msiProductVersion(c.four, &version, &error), c.accepted) << c.four;
        EXPECT_EQ(version, c.version) << c.four;
        EXPECT_EQ(error.empty(), c.accepted) << c.four;
    }
}

TEST(MsiNames, AComponentsGuidFollowsTheUpgradeIdAndThePathAlone) {
    const std::string id = "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}";
    const std::string other = "{886313E1-3B8A-5372-9B90-0C9AEE199E5E}";
    const std::string guid = componentGuid(id, "file:app/a.jar");
    EXPECT_EQ(guid, componentGuid(id, "file:App/A.JAR"));
    EXPECT_NE(guid, componentGuid(id, "file:app/b.jar"));
    EXPECT_NE(guid, componentGuid(other, "file:app/a.jar"));
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_EQ(guid[15], '5');  // a name-based UUID
}

TEST(MsiText, XmlAndFormattedTextStandForThemselves) {
    EXPECT_EQ(xmlText("a & b <c> \"d\" 'e'"), "a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;");
    EXPECT_EQ(xmlText("Zo\xC3\xAB %1 [x]"), "Zo\xC3\xAB %1 [x]");
}

}  // namespace
