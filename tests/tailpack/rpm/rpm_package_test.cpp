// The recipe rpmbuild reads: the version as rpm's Epoch, Version and Release, values
// that rpm shows as they are instead of expanding, a description no line of
// which rpm reads as a section or a comment, and the macros that keep the
// launcher whole and the bundled runtime's libraries out of the dependencies.
#include "tools/tailpack/rpm/rpm_package.h"

#include <gtest/gtest.h>

#include "tests/support/refusal.h"
#include "tests/tailpack/desktop/sample_identity.h"

namespace {

RpmPlan samplePlan() {
    RpmPlan plan;
    static_cast<PackageIdentity&>(plan) = sampleIdentity();
    EXPECT_TRUE(splitRpmVersion(plan.version, &plan, nullptr));
    plan.architecture = "x86_64";
    plan.tree = "/tmp/out.rpm.tailpack-1-2.tmp/root";
    plan.date = 1797628859;  // Fri, 18 Dec 2026
    return plan;
}

TEST(RpmVersions, TheSharedFormSplitsIntoEpochVersionAndRelease) {
    const struct {
        const char* version;
        const char* epoch;
        const char* rpmVersion;
        const char* release;
    } cases[] = {
        {"1.0", "", "1.0", "1"},
        {"2:2.0~rc1-3", "2", "2.0~rc1", "3"},
        {"1.1+git20260101-0.1", "", "1.1+git20260101", "0.1"},
        {"0:1", "0", "1", "1"},
    };
    for (const auto& c : cases) {
        RpmPlan plan;
        std::string error;
        ASSERT_TRUE(splitRpmVersion(c.version, &plan, &error)) << c.version << ": " << error;
        EXPECT_EQ(plan.epoch, c.epoch) << c.version;
        EXPECT_EQ(plan.rpmVersion, c.rpmVersion) << c.version;
        EXPECT_EQ(plan.release, c.release) << c.version;
        EXPECT_TRUE(checkRpmVersion(c.version, &error)) << c.version;
    }
    // Debian takes a "-" before the revision; rpm's Version cannot hold one.
    EXPECT_EQ(refusal([](std::string* error) { return checkRpmVersion("1.0-beta-2", error); }),
              "the version \"1.0-beta-2\" holds a \"-\" in \"1.0-beta\", before its revision, which an RPM's Version "
              "cannot hold; give --app-version without it");
}

TEST(RpmNames, ArchitectureNames) {
    for (const char* valid : {"x86_64", "noarch", "armv7hl"}) {
        EXPECT_EQ(refusal([&](std::string* error) { return checkRpmArchitecture(valid, error); }), "") << valid;
    }
    for (const char* invalid : {"", "x86-64", "x86_64 i686", "a%b"}) {
        EXPECT_NE(refusal([&](std::string* error) { return checkRpmArchitecture(invalid, error); }), "") << invalid;
    }
}

TEST(RpmTexts, ValuesComeOutAsTheyAreInsteadOfAsMacros) {
    EXPECT_EQ(rpmLiteral("100% %{name} %(rm -rf /) %%"), "100%% %%{name} %%(rm -rf /) %%%%");
    EXPECT_EQ(rpmLiteral("plain"), "plain");
    // A regular expression of a name, as rpm's macro reads it and as rpmlint's filters read it.
    EXPECT_EQ(regexLiteral("/opt/g++.x/"), "/opt/g\\+\\+\\.x/");
    EXPECT_EQ(rpmRegexLiteral("/opt/g++.x/"), "/opt/g\\\\+\\\\+\\\\.x/");
    EXPECT_EQ(rpmRegexLiteral("lib%x(1)"), "lib%%x\\\\(1\\\\)");
}

TEST(RpmTexts, NoDescriptionLineIsASectionOrAComment) {
    const struct {
        std::string description;
        std::string text;
    } cases[] = {
        {"one two\n\nthree", "one two\n\nthree\n"},
        // A line that would begin with "%" begins with a blank; every "%" is doubled.
        {"100% sure\n\n%files are not a section", "100%% sure\n\n %%files are not a section\n"},
        // A word with "#" is kept on the line before, which rpm would otherwise drop as a comment.
        {std::string(77, 'a') + " #1 choice", std::string(77, 'a') + " #1 choice\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        std::string error;
        ASSERT_TRUE(rpmDescriptionText(c.description, &text, &error)) << error;
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(refusal([](std::string* error) {
                  std::string text;
                  return rpmDescriptionText("fine\n\n# not fine", &text, error);
              }),
              "a paragraph of the description begins with \"#\", which rpm would drop as a comment");
}

TEST(RpmTexts, RecipeKeepsTheLauncherWholeAndTheRuntimesLibrariesOutOfTheDependencies) {
    RpmPlan plan = samplePlan();
    plan.bundledLibraries = {"libjvm.so", "libjava.so", "libstdc++.so.6", "libjvm.so"};
    const std::string recipe = rpmRecipeText(plan, "described\n");
    for (const char* line :
         {"%global __os_install_post %{nil}\n", "%global __brp_strip %{nil}\n", "%global debug_package %{nil}\n",
          "%global _build_id_links none\n", "%global __provides_exclude_from ^/opt/hello/\n",
          "%global __requires_exclude ^(libjava|libjvm|libstdc\\\\+\\\\+)\\\\.so\n",
          "\nName: hello\nVersion: 1.0\nRelease: 1\nSummary: greets - whoever\n",
          "\nPackager: Demo Works <packages@demo.example>\n", "\n%description\ndescribed\n",
          "\n%install\ncp -pR '/tmp/out.rpm.tailpack-1-2.tmp/root/.' %{buildroot}/\n",
          "\n%files\n%defattr(-,root,root,-)\n/opt/hello\n/usr/bin/hello\n"
          "/usr/share/applications/hello.desktop\n"
          "/usr/share/icons/hicolor/64x64/apps/hello.png\n/usr/share/man/man1/hello.1.gz\n"
          "%dir /usr/share/licenses/hello\n%license /usr/share/licenses/hello/copyright\n",
          "\n%changelog\n* Fri Dec 18 2026 Demo Works <packages@demo.example> - 1.0-1\n"
          "-  Hello \\ Demo 1.0, packaged with its Java runtime.\n"}) {
        EXPECT_NE(recipe.find(line), std::string::npos) << line << "\nin\n" << recipe;
    }
    for (const char* absent : {"Epoch:", "Requires:", "URL:", "mime"}) {
        EXPECT_EQ(recipe.find(absent), std::string::npos) << absent << "\nin\n" << recipe;
    }
}

TEST(RpmTexts, RecipeOfAToolWithAnEpochAndValuesHoldingPercentSigns) {
    RpmPlan plan = samplePlan();
    ASSERT_TRUE(splitRpmVersion("3:2.0~rc1-4", &plan, nullptr));
    plan.version = "3:2.0~rc1-4";
    plan.maintainer = "100% Works <a@b.example>";
    plan.summary = "%{name} at %(date)";
    plan.homepage = "https://demo.example/%41";
    plan.requires = {"fontconfig >= 2.13"};
    plan.tree = "/tmp/it's 100%/root";
    plan.menuEntry = false;
    const std::string recipe = rpmRecipeText(plan, "described\n");
    for (const char* line :
         {"\nName: hello\nEpoch: 3\nVersion: 2.0~rc1\nRelease: 4\n", "\nSummary: %%{name} at %%(date)\n",
          "\nURL: https://demo.example/%%41\n", "\nPackager: 100%% Works <a@b.example>\n",
          "\nRequires: fontconfig >= 2.13\n", "\ncp -pR '/tmp/it'\\''s 100%%/root/.' %{buildroot}/\n",
          "\n/usr/bin/hello\n/usr/share/man/man1/hello.1.gz\n", " - 3:2.0~rc1-4\n"}) {
        EXPECT_NE(recipe.find(line), std::string::npos) << line << "\nin\n" << recipe;
    }
    // Without libraries of its own, nothing is kept from the requirements; without a menu entry, no entry.
    EXPECT_EQ(recipe.find("__requires_exclude"), std::string::npos) << recipe;
    EXPECT_EQ(recipe.find("applications"), std::string::npos) << recipe;
    EXPECT_EQ(rpmFileName(plan), "hello-2.0~rc1-4.x86_64.rpm");
}

TEST(RpmTexts, RecipeNamesTheMimeTypesOnlyWithFileAssociations) {
    RpmPlan plan = samplePlan();
    plan.associations = {{"tpdemo", "Demo"}};
    EXPECT_NE(rpmRecipeText(plan, "d\n").find("\n/usr/share/mime/packages/hello.xml\n"), std::string::npos);
}

TEST(RpmTexts, LintFiltersCoverThePackagesFolderOnly) {
    RpmPlan plan = samplePlan();
    plan.package = "g++-demo";
    const std::string filters = rpmLintFiltersText(plan);
    EXPECT_NE(filters.find("addFilter(r\"dir-or-file-in-opt /opt/g\\+\\+-demo(/|$)\")\n"), std::string::npos)
        << filters;
    for (const char* tag :
         {"non-versioned-file-in-library-package /", "files-duplicated-waste ", "no-dependency-on locales-"}) {
        EXPECT_NE(filters.find(std::string("addFilter(r\"g\\+\\+-demo\\.[^:]*: E: ") + tag + "\")\n"),
                  std::string::npos)
            << tag << "\nin\n"
            << filters;
    }
    for (const char* tag : {"binary-or-shlib-defines-rpath", "invalid-soname", "missing-hash-section"}) {
        EXPECT_NE(filters.find(std::string("addFilter(r\"") + tag + " /opt/g\\+\\+-demo/\")\n"), std::string::npos)
            << tag << "\nin\n"
            << filters;
    }
    // Each run of filters follows the lines that say why.
    std::string previous;
    size_t filtersSeen = 0;
    for (size_t at = 0; at < filters.size(); at = filters.find('\n', at) + 1) {
        const std::string line = filters.substr(at, filters.find('\n', at) - at);
        if (line.compare(0, 9, "addFilter") == 0) {
            ++filtersSeen;
            EXPECT_TRUE(previous[0] == '#' || previous.compare(0, 9, "addFilter") == 0) << line;
        }
        previous = line;
    }
    EXPECT_EQ(filtersSeen, 8u) << filters;
}

}  // namespace
