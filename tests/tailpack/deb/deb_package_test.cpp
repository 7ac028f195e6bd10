// The Debian package's own texts: the control file, the command, the
// changelog.
#include "tools/tailpack/deb/deb_package.h"

#include <gtest/gtest.h>

#include "tests/tailpack/desktop/sample_identity.h"

namespace {

TEST(DebTexts, ChangelogDates) {
    EXPECT_EQ(debChangelogDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(debChangelogDate(951782400), "Tue, 29 Feb 2000 00:00:00 +0000");
    EXPECT_EQ(debChangelogDate(1797628859), "Fri, 18 Dec 2026 21:20:59 +0000");
    EXPECT_EQ(debChangelogDate(4107542399), "Sun, 28 Feb 2100 23:59:59 +0000");  // no leap day in 2100
}

DebPlan samplePlan() {
    DebPlan plan;
    static_cast<PackageIdentity&>(plan) = sampleIdentity();
    plan.architecture = "amd64";
    plan.installedKibibytes = 42;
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

}  // namespace
