// The Debian package's names and texts: what dpkg, the menu and man accept,
// and the escapes that keep a value from being read as markup.
#include "tools/tailpack/deb/deb_package.h"

#include <gtest/gtest.h>

#include "formats/ico/png_header.h"

namespace {

TEST(DebNames, PackageNameFromTheApplicationsName) {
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
        const std::string package = debPackageNameFor(c.appName);
        EXPECT_EQ(package, c.package) << c.appName;
        if (package.size() >= 2) {
            EXPECT_TRUE(checkDebPackageName(package, nullptr)) << package;
        }
    }
}

TEST(DebNames, PackageNameVersionAndMaintainerChecks) {
    const struct {
        bool (*check)(const std::string&, std::string*);
        const char* value;
        bool valid;
    } cases[] = {
        {checkDebPackageName, "hello", true},
        {checkDebPackageName, "g++-4.9", true},
        {checkDebPackageName, "x", false},
        {checkDebPackageName, "-hello", false},
        {checkDebPackageName, "Hello", false},
        {checkDebPackageName, "hello_demo", false},
        {checkDebVersion, "1.0", true},
        {checkDebVersion, "2:2.0~rc1-3", true},
        {checkDebVersion, "1.0-beta-2", true},  // the revision follows the last dash
        {checkDebVersion, "1.0+git20260101", true},
        {checkDebVersion, "v1.0", false},
        {checkDebVersion, "1.0-", false},
        {checkDebVersion, "1.0 beta", false},
        {checkDebVersion, "1.0_2", false},
        {checkDebVersion, "x:1.0", false},
        {checkDebVersion, ":1.0", false},
        {checkDebVersion, "1:", false},
        {checkDebVersion, "1.0-a_b", false},
        {checkDebMaintainer, "Demo Works <packages@demo.example>", true},
        {checkDebMaintainer, "Demo Works", false},
        {checkDebMaintainer, "<packages@demo.example>", false},
        {checkDebMaintainer, "Demo Works <packages>", false},
        {checkDebMaintainer, "Demo Works<packages@demo.example>", false},
        {checkDebMaintainer, "Demo Works <a@b> <c@d>", false},
        {checkDebMaintainer, "Demo, Works <a@b.example>", false},  // a comma separates maintainers
        {checkDebMaintainer, "Demo\nWorks <a@b.example>", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(c.check(c.value, &error), c.valid) << c.value;
        EXPECT_EQ(error.empty(), c.valid) << c.value << ": " << error;
    }
}

TEST(DebNames, ArchitectureFromTheElfMachine) {
    EXPECT_EQ(debArchitectureFor(62, true), "amd64");
    EXPECT_EQ(debArchitectureFor(3, false), "i386");
    EXPECT_EQ(debArchitectureFor(183, true), "arm64");
    EXPECT_EQ(debArchitectureFor(62, false), "");  // x32 is no port of its own
    EXPECT_EQ(debArchitectureFor(8, false), "");   // MIPS: big- or little-endian, give --architecture
}

TEST(DebTexts, ChangelogDates) {
    EXPECT_EQ(debChangelogDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(debChangelogDate(951782400), "Tue, 29 Feb 2000 00:00:00 +0000");
    EXPECT_EQ(debChangelogDate(1797628859), "Fri, 18 Dec 2026 21:20:59 +0000");
    EXPECT_EQ(debChangelogDate(4107542399), "Sun, 28 Feb 2100 23:59:59 +0000");  // no leap day in 2100
}

DebPlan samplePlan() {
    DebPlan plan;
    plan.package = "hello";
    plan.appName = " Hello \\ Demo";
    plan.version = "1.0";
    plan.architecture = "amd64";
    plan.maintainer = "Demo Works <packages@demo.example>";
    plan.summary = "greets - whoever";
    plan.description = std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c') +
                       "\n\n.dotted line\n\n\n-second \\ paragraph\n";
    plan.categories = "Utility;";
    plan.startScript = "start.sh";
    plan.installedKibibytes = 42;
    plan.iconWidth = plan.iconHeight = 64;
    return plan;
}

// A line of " ." and more is reserved in a control file: such a line is shown as it is instead.
TEST(DebTexts, ControlFileWrapsTheDescriptionIntoParagraphs) {
    DebPlan plan = samplePlan();
    plan.depends = "libc6 (>= 2.34)";
    const std::string a(30, 'a'), b(30, 'b'), c(30, 'c');
    EXPECT_EQ(debControlText(plan),
              "Package: hello\nVersion: 1.0\nArchitecture: amd64\nMaintainer: Demo Works <packages@demo.example>\n"
              "Installed-Size: 42\nDepends: libc6 (>= 2.34)\nSection: misc\nPriority: optional\n"
              "Description: greets - whoever\n " +
                  a + " " + b + "\n " + c + "\n .\n  .dotted line\n .\n -second \\ paragraph\n");
}

TEST(DebTexts, ALongerTextTakesLineBreaksAndTabsAndNoOtherControlCharacter) {
    std::string error;
    EXPECT_TRUE(checkDebText("description", "one\n\n\ttwo \xC3\xA9", &error)) << error;
    const struct {
        const char* text;
        const char* code;
    } refused[] = {{"a\rb", "U+000D"},      {"a\vb", "U+000B"}, {"a\fb", "U+000C"},
                   {"a\x1b[2Jb", "U+001B"}, {"a\ab", "U+0007"}, {"a\x7f", "U+007F"}};
    for (const auto& c : refused) {
        error.clear();
        EXPECT_FALSE(checkDebText("description", c.text, &error)) << c.code;
        EXPECT_EQ(error, std::string("the description holds the control character ") + c.code +
                             "; only line breaks and tabs may stand in it");
    }
}

TEST(DebTexts, MenuEntryEscapesItsValues) {
    const std::string entry = debDesktopEntryText(samplePlan());
    EXPECT_NE(entry.find("\nName=\\sHello \\\\ Demo\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=hello\nIcon=hello\n"), std::string::npos) << entry;
    EXPECT_EQ(debIconPath(samplePlan()), "usr/share/icons/hicolor/64x64/apps/hello.png");
}

// A command-line tool's menu entry asks for a terminal; an application's does not.
TEST(DebTexts, MenuEntryRunsTheCommandInATerminalWhenAsked) {
    for (const bool terminal : {false, true}) {
        DebPlan plan = samplePlan();
        plan.terminal = terminal;
        const std::string entry = debDesktopEntryText(plan);
        EXPECT_NE(entry.find(std::string("\nTerminal=") + (terminal ? "true" : "false") + "\n"), std::string::npos)
            << entry;
        EXPECT_EQ(entry.find(std::string("\nTerminal=") + (terminal ? "false" : "true") + "\n"), std::string::npos)
            << entry;
    }
}

TEST(DebTexts, MenuEntryNamesTheWindowClassAwtGivesTheMainClass) {
    EXPECT_EQ(debWindowClassFor("com.example.greeter.Main"), "com-example-greeter-Main");
    EXPECT_EQ(debWindowClassFor("Main"), "Main");
    DebPlan plan = samplePlan();
    EXPECT_EQ(debDesktopEntryText(plan).find("StartupWMClass"), std::string::npos);
    plan.windowClass = debWindowClassFor("demo.Outer$Inner");
    EXPECT_NE(debDesktopEntryText(plan).find("\nStartupWMClass=demo-Outer$Inner\n"), std::string::npos);
}

TEST(DebTexts, FileTypesGetAMimeTypeOfThePackageAndTheEntryOpensThem) {
    DebPlan plan = samplePlan();
    EXPECT_EQ(debMimeInfoText(plan), "");
    plan.associations = {{"tpdemo", "Demo <Document> & more"}, {"TPDX", "hello file (.TPDX)"}};
    std::string error;
    EXPECT_TRUE(checkDebAssociations(plan.associations, &error)) << error;
    EXPECT_EQ(debMimeType(plan, plan.associations[1]), "application/x-hello-tpdx");
    EXPECT_EQ(debMimePath(plan), "usr/share/mime/packages/hello.xml");
    const std::string info = debMimeInfoText(plan);
    EXPECT_NE(info.find("  <mime-type type=\"application/x-hello-tpdemo\">\n"
                        "    <comment>Demo &lt;Document&gt; &amp; more</comment>\n"
                        "    <glob pattern=\"*.tpdemo\"/>\n  </mime-type>\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("<glob pattern=\"*.tpdx\"/>"), std::string::npos) << info;
    const std::string entry = debDesktopEntryText(plan);
    EXPECT_NE(entry.find("\nExec=hello %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-hello-tpdemo;application/x-hello-tpdx;\n"), std::string::npos)
        << entry;
    const std::vector<std::vector<DebAssociation>> refused = {
        {{"", "x"}}, {{"a.b", "x"}}, {{std::string(33, 'x'), "x"}}, {{"doc", "x"}, {"DOC", "y"}}, {{"doc", "a\nb"}}};
    for (const std::vector<DebAssociation>& associations : refused) {
        error.clear();
        EXPECT_FALSE(checkDebAssociations(associations, &error)) << associations[0].extension;
        EXPECT_FALSE(error.empty());
    }
}

TEST(DebTexts, ManualPageKeepsTextFromBeingReadAsRequests) {
    const std::string page = debManPageText(samplePlan());
    EXPECT_NE(page.find("\n.SH NAME\nhello \\- greets \\- whoever\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n.PP\n\\&.dotted line\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n.PP\n\\-second \\e paragraph\n"), std::string::npos) << page;
}

TEST(DebTexts, CommandRunsTheStartScriptByItsPathUnderOpt) {
    EXPECT_EQ(debCommandText(samplePlan()),
              "#!/bin/sh\n# Starts  Hello \\ Demo from /opt/hello; arguments go on to the application.\n"
              "exec /opt/hello/start.sh \"$@\"\n");
}

TEST(DebTexts, ChangelogNameFollowsTheVersion) {
    DebPlan plan = samplePlan();
    EXPECT_EQ(debChangelogName(plan), "changelog.gz");
    plan.version = "1.0-1";
    EXPECT_EQ(debChangelogName(plan), "changelog.Debian.gz");
}

TEST(DebTexts, PngSize) {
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
