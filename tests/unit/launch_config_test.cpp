#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/command_line.h"

namespace {

using Strings = std::vector<std::string>;

struct Classified {
    Strings jvmOptions;
    Strings classPath;
    const char* mainClass;  // nullptr: none
    Strings appArguments;
};

Strings asStrings(const std::vector<const char*>& list) { return Strings(list.begin(), list.end()); }

// Runs the classifier over "launcher" followed by `arguments`.
LaunchConfig classify(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    static char launcherName[] = "run.exe";
    argv.push_back(launcherName);
    for (auto& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The table is written in the Windows launcher's class-path syntax.
    LaunchConfig config;
    config.target = &windowsConventions();
    classifyArguments(static_cast<int>(argv.size() - 1), argv.data(), config);
    return config;
}

TEST(ParseArguments, ExampleTable) {
    const std::pair<Strings, Classified> cases[] = {
        {{"-Xmx512m", "-Dx=1", "demo.Main", "a", "b"}, {{"-Xmx512m", "-Dx=1"}, {}, "demo.Main", {"a", "b"}}},
        {{"-cp", "lib\\a.jar;lib\\b.jar", "Main", "x"}, {{}, {"lib\\a.jar", "lib\\b.jar"}, "Main", {"x"}}},
        {{"Main", "-cp", "lib\\a.jar", "x"}, {{}, {"lib\\a.jar"}, "Main", {"x"}}},
        {{"Main", "-Xmx1g", "x"}, {{}, {}, "Main", {"-Xmx1g", "x"}}},
        {{"-cp", "a.jar", "-cp", "b.jar", "Main"}, {{}, {"b.jar"}, "Main", {}}},
        {{"-classpath", "a;;b", "Main"}, {{}, {"a", "b"}, "Main", {}}},
        {{"-CP", "x", "Main"}, {{"-CP"}, {}, "x", {"Main"}}},
        {{}, {{}, {}, nullptr, {}}},
        {{"-cp=x", "--cp", "-", "M", "-cp=y", "-"}, {{"-cp=x", "--cp", "-"}, {}, "M", {"-cp=y", "-"}}},
        {{"", "M", ""}, {{}, {}, "", {"M", ""}}},
        {{"-cp", "", "M"}, {{}, {""}, "M", {}}},
        {{"-cp", ";;", "M"}, {{}, {}, "M", {}}},
        {{"M", "-cp"}, {{}, {}, "M", {}}},
        {{"-cp"}, {{}, {}, nullptr, {}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.first;
        const std::vector<std::string> before = arguments;
        LaunchConfig config = classify(arguments);
        std::string label = ::testing::PrintToString(c.first);
        EXPECT_EQ(asStrings(config.jvmOptions), c.second.jvmOptions) << label;
        EXPECT_EQ(config.classPath, c.second.classPath) << label;
        if (c.second.mainClass == nullptr) {
            EXPECT_EQ(config.mainClass, nullptr) << label;
        } else {
            ASSERT_NE(config.mainClass, nullptr) << label;
            EXPECT_STREQ(config.mainClass, c.second.mainClass) << label;
        }
        EXPECT_EQ(asStrings(config.appArguments), c.second.appArguments) << label;
        EXPECT_EQ(arguments, before) << "argument text changed: " << label;
    }
}

TEST(SplitClassPath, Segments) {
    const std::pair<const char*, Strings> cases[] = {
        {"a.jar", {"a.jar"}},
        {"", {""}},
        {";", {}},
        {";a;", {"a"}},
        {"a;;b", {"a", "b"}},
        {"a;b;c", {"a", "b", "c"}},
        {";;;x;;", {"x"}},
        {"a b;c", {"a b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitClassPath(c.first, ';'), c.second) << c.first;
    // Linux's separator; a semicolon there is part of a name.
    const std::pair<const char*, Strings> linux[] = {
        {"cls:lib/*", {"cls", "lib/*"}},
        {"a;b:c", {"a;b", "c"}},
        {"::x:", {"x"}},
    };
    for (const auto& c : linux) EXPECT_EQ(splitClassPath(c.first, ':'), c.second) << c.first;
}

}  // namespace
