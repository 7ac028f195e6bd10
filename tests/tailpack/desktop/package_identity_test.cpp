// What every Linux package of a distribution says of its application: the
// names and versions dpkg and rpm accept, the menu entry, the MIME types and
// the manual page, and the escapes that keep a value from being read as
// markup.
#include "tools/tailpack/desktop/package_identity.h"

#include <gtest/gtest.h>

#include "formats/ico/png_header.h"
#include "tests/tailpack/desktop/sample_identity.h"

namespace {

TEST(PackageNames, PackageNameFromTheApplicationsName) {
    const struct {
        const char* appName;
        const char* package;
    } cases[] = {
        {"Hello Demo", "hello-demo"},
        {"  Ünïcode  App!", "n-code-app"},
        {"g++ Tools 2.0", "g++-tools-2.0"},
        {"--Hello--", "hello"},
        {"A_B__C", "a-b-c"},
        {"+x", "x"},
        {"!!!", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string package = packageNameFor(c.appName);
        EXPECT_EQ(package, c.package) << c.appName;
        if (package.size() >= 2) {
            EXPECT_TRUE(checkPackageName(package, nullptr)) << package;
        }
    }
}

TEST(PackageNames, ArchitectureFromTheElfMachine) {
    const struct {
        uint16_t machine;
        bool is64;
        const char* debian;
        const char* rpm;
    } cases[] = {
        {62, true, "amd64", "x86_64"},
        {3, false, "i386", "i686"},
        {183, true, "arm64", "aarch64"},
        {62, false, "", ""},  // x32 is no port of its own
        {8, false, "", ""},   // MIPS: big- or little-endian, give --architecture
    };
    for (const auto& c : cases) {
        const PackageArchitecture architecture = packageArchitectureFor(c.machine, c.is64);
        EXPECT_EQ(architecture.debian, c.debian) << c.machine;
        EXPECT_EQ(architecture.rpm, c.rpm) << c.machine;
    }
}

TEST(PackageNames, PackageNameVersionAndMaintainerChecks) {
    const struct {
        bool (*check)(const std::string&, std::string*);
        const char* value;
        bool valid;
    } cases[] = {
        {checkPackageName, "hello", true},
        {checkPackageName, "g++-4.9", true},
        {checkPackageName, "x", false},
        {checkPackageName, "-hello", false},
        {checkPackageName, "Hello", false},
        {checkPackageName, "hello_demo", false},
        {checkPackageVersion, "1.0", true},
        {checkPackageVersion, "2:2.0~rc1-3", true},
        {checkPackageVersion, "1.0-beta-2", true},  // the revision follows the last dash
        {checkPackageVersion, "1.0+git20260101", true},
        {checkPackageVersion, "v1.0", false},
        {checkPackageVersion, "1.0-", false},
        {checkPackageVersion, "1.0 beta", false},
        {checkPackageVersion, "1.0_2", false},
        {checkPackageVersion, "x:1.0", false},
        {checkPackageVersion, ":1.0", false},
        {checkPackageVersion, "1:", false},
        {checkPackageVersion, "1.0-a_b", false},
        {checkPackageMaintainer, "Demo Works <packages@demo.example>", true},
        {checkPackageMaintainer, "Demo Works", false},
        {checkPackageMaintainer, "<packages@demo.example>", false},
        {checkPackageMaintainer, "Demo Works <packages>", false},
        {checkPackageMaintainer, "Demo Works<packages@demo.example>", false},
        {checkPackageMaintainer, "Demo Works <a@b> <c@d>", false},
        {checkPackageMaintainer, "Demo, Works <a@b.example>", false},  // a comma separates maintainers
        {checkPackageMaintainer, "Demo\nWorks <a@b.example>", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(c.check(c.value, &error), c.valid) << c.value;
        EXPECT_EQ(error.empty(), c.valid) << c.value << ": " << error;
    }
}

TEST(PackageTexts, ALongerTextTakesLineBreaksAndTabsAndNoOtherControlCharacter) {
    std::string error;
    EXPECT_TRUE(checkPackageText("description", "one\n\n\ttwo \xC3\xA9", &error)) << error;
    const struct {
        const char* text;
        const char* code;
    } refused[] = {{"a\rb", "U+000D"},      {"a\vb", "U+000B"}, {"a\fb", "U+000C"},
                   {"a\x1b[2Jb", "U+001B"}, {"a\ab", "U+0007"}, {"a\x7f", "U+007F"}};
    for (const auto& c : refused) {
        error.clear();
        EXPECT_FALSE(checkPackageText("description", c.text, &error)) << c.code;
        EXPECT_EQ(error, std::string("the description holds the control character ") + c.code +
                             "; only line breaks and tabs may stand in it");
    }
}

TEST(PackageTexts, MenuEntryEscapesItsValues) {
    const std::string entry = packageDesktopEntryText(sampleIdentity());
    EXPECT_NE(entry.find("\nName=\\sHello \\\\ Demo\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=hello\nIcon=hello\n"), std::string::npos) << entry;
    EXPECT_EQ(packageIconPath(sampleIdentity()), "usr/share/icons/hicolor/64x64/apps/hello.png");
}

// A command-line tool's menu entry asks for a terminal; an application's does not.
TEST(PackageTexts, MenuEntryRunsTheCommandInATerminalWhenAsked) {
    for (const bool terminal : {false, true}) {
        PackageIdentity plan = sampleIdentity();
        plan.terminal = terminal;
        const std::string entry = packageDesktopEntryText(plan);
        EXPECT_NE(entry.find(std::string("\nTerminal=") + (terminal ? "true" : "false") + "\n"), std::string::npos)
            << entry;
        EXPECT_EQ(entry.find(std::string("\nTerminal=") + (terminal ? "false" : "true") + "\n"), std::string::npos)
            << entry;
    }
}

TEST(PackageTexts, MenuEntryNamesTheWindowClassAwtGivesTheMainClass) {
    EXPECT_EQ(packageWindowClassFor("com.example.greeter.Main"), "com-example-greeter-Main");
    EXPECT_EQ(packageWindowClassFor("Main"), "Main");
    PackageIdentity plan = sampleIdentity();
    EXPECT_EQ(packageDesktopEntryText(plan).find("StartupWMClass"), std::string::npos);
    plan.windowClass = packageWindowClassFor("demo.Outer$Inner");
    EXPECT_NE(packageDesktopEntryText(plan).find("\nStartupWMClass=demo-Outer$Inner\n"), std::string::npos);
}

TEST(PackageTexts, FileTypesGetAMimeTypeOfThePackageAndTheEntryOpensThem) {
    PackageIdentity plan = sampleIdentity();
    EXPECT_EQ(packageMimeInfoText(plan), "");
    plan.associations = {{"tpdemo", "Demo <Document> & more"}, {"TPDX", "hello file (.TPDX)"}};
    std::string error;
    EXPECT_TRUE(checkPackageAssociations(plan.associations, &error)) << error;
    EXPECT_EQ(packageMimeType(plan, plan.associations[1]), "application/x-hello-tpdx");
    EXPECT_EQ(packageMimePath(plan), "usr/share/mime/packages/hello.xml");
    const std::string info = packageMimeInfoText(plan);
    EXPECT_NE(info.find("  <mime-type type=\"application/x-hello-tpdemo\">\n"
                        "    <comment>Demo &lt;Document&gt; &amp; more</comment>\n"
                        "    <glob pattern=\"*.tpdemo\"/>\n  </mime-type>\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("<glob pattern=\"*.tpdx\"/>"), std::string::npos) << info;
    const std::string entry = packageDesktopEntryText(plan);
    EXPECT_NE(entry.find("\nExec=hello %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-hello-tpdemo;application/x-hello-tpdx;\n"), std::string::npos)
        << entry;
    const std::vector<std::vector<PackageAssociation>> refused = {
        {{"", "x"}}, {{"a.b", "x"}}, {{std::string(33, 'x'), "x"}}, {{"doc", "x"}, {"DOC", "y"}}, {{"doc", "a\nb"}}};
    for (const std::vector<PackageAssociation>& associations : refused) {
        error.clear();
        EXPECT_FALSE(checkPackageAssociations(associations, &error)) << associations[0].extension;
        EXPECT_FALSE(error.empty());
    }
}

TEST(PackageTexts, ManualPageKeepsTextFromBeingReadAsRequests) {
    const std::string page = packageManPageText(sampleIdentity());
    EXPECT_NE(page.find("\n.SH NAME\nhello \\- greets \\- whoever\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n.PP\n\\&.dotted line\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n.PP\n\\-second \\e paragraph\n"), std::string::npos) << page;
}

TEST(PackageTexts, PngSize) {
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                      'I',  'H', 'D', 'R', 0,    0,    1,    0,    0, 0, 0, 48};
    unsigned width = 0, height = 0;
    ASSERT_TRUE(readPngSize(png, &width, &height, nullptr));
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 48u);
    png[12] = 'X';
    EXPECT_FALSE(readPngSize(png, &width, &height, nullptr));
    png[12] = 'I';
    png.pop_back();
    EXPECT_FALSE(readPngSize(png, &width, &height, nullptr));
}

}  // namespace
