// The main class from a jar's manifest, and its class file in the class path.
#include "tools/tailpack/bundle/main_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MainClass, FromTheManifestsMainSection) {
    struct Case {
        const char* manifest;
        const char* mainClass;
    };
    const Case cases[] = {
        {"Manifest-Version: 1.0\r\nMain-Class: demo.Main\r\n\r\n", "demo.Main"},
        {"Main-Class:demo.Main", "demo.Main"},
        {"main-class:  demo.Main \n", "demo.Main"},
        {"Main-Class: com.acme.notes.Lo\r\n ngName\r\n", "com.acme.notes.LongName"},
        {"Main-Class: a.B\rCreated-By: x\r", "a.B"},
        {"Manifest-Version: 1.0\n\nName: x\nMain-Class: in.a.Section\n", ""},
        {"Main-Classes: not.It\nXMain-Class: nor.This\n", ""},
        {"Main-Class:\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(manifestMainClass(c.manifest), c.mainClass) << c.manifest;
    EXPECT_EQ(dottedClassName("com/acme/App"), "com.acme.App");
    EXPECT_EQ(dottedClassName("com.acme.App"), "com.acme.App");
}

TEST(MainClass, ItsClassFileIncludingAMultiReleaseEntry) {
    struct Case {
        std::vector<std::string> names;
        bool held;
    };
    const Case cases[] = {
        {{"demo/", "demo/Main.class"}, true},
        {{"META-INF/versions/11/demo/Main.class"}, true},
        {{"META-INF/versions/x1/demo/Main.class"}, false},
        {{"META-INF/versions//demo/Main.class"}, false},
        {{"META-INF/versions/11/other/demo/Main.class"}, false},
        {{"demo/Main.java", "demo/Main.class.bak", "Main.class", "x/demo/Main.class"}, false},
        {{"demo/main.class"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(holdsClassFile(c.names, "demo.Main"), c.held) << c.names[0];
}

}  // namespace
