// What a jar's manifest asks of the java command: the Class-Path entries and
// where their copies go, and the module attributes as JVM options.
#include "tools/tailpack/bundle/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Manifest, ModuleAttributesBecomeTheOptionsJavaJarApplies) {
    struct Case {
        const char* manifest;
        std::vector<std::string> options;  // empty with `refused`
        bool refused;
    };
    const Case cases[] = {
        {"Add-Opens: java.base/java.lang java.base/java.util\r\n",
         {"--add-opens=java.base/java.lang=ALL-UNNAMED", "--add-opens=java.base/java.util=ALL-UNNAMED"},
         false},
        {"Add-Exports: jdk.compiler/com.sun.tools.javac.api\nAdd-Opens: java.base/java.io\n"
         "Enable-Native-Access: ALL-UNNAMED\n",
         {"--add-opens=java.base/java.io=ALL-UNNAMED", "--add-exports=jdk.compiler/com.sun.tools.javac.api=ALL-UNNAMED",
          "--enable-native-access=ALL-UNNAMED"},
         false},
        {"Add-Opens: java.base/java.l\n ang\n", {"--add-opens=java.base/java.lang=ALL-UNNAMED"}, false},
        {"Manifest-Version: 1.0\n\nName: x\nAdd-Opens: java.base/java.lang\n", {}, false},
        {"Add-Opens: java.lang\n", {}, true},
        {"Add-Opens: java.base/java.lang=ALL-UNNAMED\n", {}, true},
        {"Add-Exports: /java.lang\n", {}, true},
        {"Enable-Native-Access: m.app\n", {}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options;
        std::string error;
        EXPECT_EQ(manifestJvmOptions(c.manifest, &options, &error), !c.refused) << c.manifest;
        if (c.refused) {
            EXPECT_NE(error.find("the manifest's"), std::string::npos) << error;
        } else {
            EXPECT_EQ(options, c.options) << c.manifest;
        }
    }
    EXPECT_EQ(manifestAttributesNotHonoured("Launcher-Agent-Class: a.Agent\nSplashScreen-Image: s.png\n"),
              (std::vector<std::string>{"Launcher-Agent-Class", "SplashScreen-Image"}));
    EXPECT_EQ(manifestAttributesNotHonoured("Main-Class: a.B\n"), std::vector<std::string>{});
}

TEST(Manifest, ClassPathEntries) {
    struct Case {
        const char* value;
        std::vector<std::string> paths;  // "!" before an absolute one
        bool refused;
    };
    const Case cases[] = {
        {"lib/a.jar  b.jar", {"lib/a.jar", "b.jar"}, false},
        {"my%20lib/a.jar", {"my lib/a.jar"}, false},
        {"/usr/share/java/x.jar file:/opt/y.jar file:///opt/z.jar",
         {"!/usr/share/java/x.jar", "!/opt/y.jar", "!/opt/z.jar"},
         false},
        {"FILE:c.jar classes/", {"c.jar", "classes/"}, false},
        {"", {}, false},
        {"http://example.com/a.jar", {}, true},
        {"file://host/a.jar", {}, true},
        {"a%2.jar", {}, true},
        {"a%zz.jar", {}, true},
    };
    for (const Case& c : cases) {
        std::vector<ClassPathEntry> entries;
        std::string error;
        EXPECT_EQ(parseClassPath(c.value, &entries, &error), !c.refused) << c.value;
        if (c.refused) continue;
        std::vector<std::string> paths;
        for (const ClassPathEntry& entry : entries) paths.push_back((entry.absolute ? "!" : "") + entry.path);
        EXPECT_EQ(paths, c.paths) << c.value;
    }
}

TEST(Manifest, ARelativeEntryKeepsItsPlaceBesideTheJar) {
    struct Case {
        const char* jar;
        const char* entry;
        const char* place;  // nullptr: refused
    };
    const Case cases[] = {
        {"main.jar", "lib/util.jar", "lib/util.jar"},  {"lib/util.jar", "dep.jar", "lib/dep.jar"},
        {"lib/util.jar", "../other.jar", "other.jar"}, {"main.jar", "./a/./b.jar", "a/b.jar"},
        {"main.jar", "classes/", "classes"},           {"main.jar", "../outside.jar", nullptr},
        {"lib/x.jar", "../../outside.jar", nullptr},   {"main.jar", ".", nullptr},
    };
    for (const Case& c : cases) {
        std::string place;
        EXPECT_EQ(classPathPlace(c.jar, c.entry, &place), c.place != nullptr) << c.jar << " " << c.entry;
        if (c.place != nullptr) EXPECT_EQ(place, c.place);
    }
}

}  // namespace
