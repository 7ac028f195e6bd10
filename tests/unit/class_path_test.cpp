// The java command's class-path forms: the long spellings and the wildcard.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/class_path_wildcards.h"
#include "launcher/command_line.h"
#include "tests/support/platform_fake.h"

namespace {

using Strings = std::vector<std::string>;

struct ClassPathCase {
    Strings arguments;
    Strings classPath;
    const char* mainClass;
    Strings jvmOptions;
};

TEST(ParseArguments, ClassPathSpellingsOfTheJavaCommand) {
    const ClassPathCase cases[] = {
        {{"--class-path", "app/jar", "demo.Main"}, {"app/jar"}, "demo.Main", {}},
        {{"--class-path=app.jar;lib\\*", "demo.Main"}, {"app.jar", "lib\\*"}, "demo.Main", {}},
        {{"--class-path=", "M"}, {""}, "M", {}},
        {{"--class-path==x", "M"}, {"=x"}, "M", {}},
        {{"-Xmx1g", "--class-path", "a.jar", "-Dx=1", "M"}, {"a.jar"}, "M", {"-Xmx1g", "-Dx=1"}},
        {{"M", "--class-path", "late.jar", "x"}, {"late.jar"}, "M", {}},
        {{"-cp", "a.jar", "--class-path=b.jar", "M"}, {"b.jar"}, "M", {}},
        {{"--class-path=b.jar", "-classpath", "c.jar", "M"}, {"c.jar"}, "M", {}},
        {{"M", "--class-path"}, {}, "M", {}},
        // Spellings the java command does not have stay ordinary options.
        {{"--classpath", "x", "M"}, {}, "x", {"--classpath"}},
        {{"--Class-Path=x", "M"}, {}, "M", {"--Class-Path=x"}},
        {{"-cp=x", "--cp", "M"}, {}, "M", {"-cp=x", "--cp"}},
        {{"--class-pathx", "M"}, {}, "M", {"--class-pathx"}},
    };
    for (const ClassPathCase& c : cases) {
        Strings arguments = c.arguments;
        std::vector<char*> argv{const_cast<char*>("run.exe")};
        for (std::string& a : arguments) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        // Written in the Windows launcher's class-path syntax.
        LaunchConfig config;
        config.target = &windowsConventions();
        classifyArguments(static_cast<int>(argv.size() - 1), argv.data(), config);
        std::string label = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(config.classPath, c.classPath) << label;
        ASSERT_NE(config.mainClass, nullptr) << label;
        EXPECT_STREQ(config.mainClass, c.mainClass) << label;
        EXPECT_EQ(Strings(config.jvmOptions.begin(), config.jvmOptions.end()), c.jvmOptions) << label;
        EXPECT_EQ(arguments, c.arguments) << label;
    }
}

TEST(IsClassPathWildcard, OnlyAStarAsTheLastPart) {
    const std::pair<const char*, bool> windows[] = {
        {"*", true},
        {"lib\\*", true},
        {"lib/*", true},
        {"C:\\x y\\lib\\*", true},
        {"\\\\srv\\s\\*", true},
        {"lib\\*.jar", false},
        {"lib\\a*", false},
        {"lib\\**", false},
        {"*\\lib", false},
        {"lib*", false},
        {"", false},
        {"lib\\*\\", false},
    };
    for (const auto& c : windows) EXPECT_EQ(isClassPathWildcard(c.first, PathStyle::windows), c.second) << c.first;
    const std::pair<const char*, bool> posix[] = {
        {"*", true}, {"lib/*", true}, {"/*", true}, {"lib\\*", false}, {"lib/*.jar", false}, {"lib/a*", false},
    };
    for (const auto& c : posix) EXPECT_EQ(isClassPathWildcard(c.first, PathStyle::posix), c.second) << c.first;
}

TEST(IsWildcardJarName, JarAndJarInCapitalsOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"a.jar", true},  {"A.JAR", true},      {".jar", true},     {"x.y.jar", true},  {"a.Jar", false},
        {"a.jAR", false}, {"a.jar.bak", false}, {"a.zip", false},   {"ajar", false},    {"a.jarx", false},
        {"jar", false},   {"a;b.jar", false},   {"classes", false}, {"a.class", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWildcardJarName(c.first, windowsConventions()), c.second) << c.first;
    // The Linux VM splits at ":", so a name holding one is left out there; ";" is a character like any other.
    EXPECT_FALSE(isWildcardJarName("a:b.jar", linuxConventions()));
    EXPECT_TRUE(isWildcardJarName("a;b.jar", linuxConventions()));
}

// Folders as the fake listing holds them: name -> entries in listing order;
// an entry that is itself a key of the map is a folder.
std::map<std::string, Strings>& fakeFolders() {
    static std::map<std::string, Strings> folders;
    return folders;
}

struct FakeListing {
    std::string folder;
    size_t next = 0;
};

std::vector<std::string>& listedFolders() {
    static std::vector<std::string> listed;
    return listed;
}

DirStream* fakeOpen(const char* path) {
    listedFolders().push_back(path);
    if (fakeFolders().count(path) == 0) return nullptr;
    return reinterpret_cast<DirStream*>(new FakeListing{path});
}
const char* fakeRead(DirStream* stream) {
    auto* listing = reinterpret_cast<FakeListing*>(stream);
    const Strings& entries = fakeFolders()[listing->folder];
    return listing->next < entries.size() ? entries[listing->next++].c_str() : nullptr;
}
bool fakeIsFolder(DirStream* stream) {
    auto* listing = reinterpret_cast<FakeListing*>(stream);
    const std::string& name = fakeFolders()[listing->folder][listing->next - 1];
    std::string prefix = listing->folder == "." ? "" : listing->folder;
    return fakeFolders().count(prefix + name) != 0;
}
int fakeClose(DirStream* stream) {
    delete reinterpret_cast<FakeListing*>(stream);
    return 0;
}

struct ExpansionCase {
    const char* name;
    Strings entries;
    Strings expanded;
    Strings listed;  // the folders asked for, in order
};

TEST(ExpandClassPathWildcards, ThroughTheFolderListing) {
    ScopedPlatform scoped;
    platform().openDir = fakeOpen;
    platform().readDir = fakeRead;
    platform().entryIsFolder = fakeIsFolder;
    platform().closeDir = fakeClose;
    fakeFolders() = {
        {"lib\\", {".", "..", "b.jar", "A.JAR", "c.Jar", "notes.txt", "sub", "x.jar", ".hidden.jar", "dir.jar"}},
        {"lib\\sub", {}},
        {"lib\\dir.jar", {"inner.jar"}},
        {"lib\\sub\\", {".", "..", "deep.jar"}},
        {"empty\\", {".", ".."}},
        {".", {".", "..", "top.jar", "lib"}},
        {"C:\\x y\\", {"z.jar"}},
        {"lib/", {"b.jar"}},
    };
    const ExpansionCase cases[] = {
        {"jars in listing order, capitals included, folders and other names passed over",
         {"lib\\*"},
         {"lib\\b.jar", "lib\\A.JAR", "lib\\x.jar", "lib\\.hidden.jar"},
         {"lib\\"}},
        {"in place, between the other entries",
         {"first.jar", "lib\\*", "classes"},
         {"first.jar", "lib\\b.jar", "lib\\A.JAR", "lib\\x.jar", "lib\\.hidden.jar", "classes"},
         {"lib\\"}},
        {"not recursive", {"lib\\sub\\*"}, {"lib\\sub\\deep.jar"}, {"lib\\sub\\"}},
        {"a lone star lists the current directory", {"*"}, {"top.jar"}, {"."}},
        {"an empty folder gives nothing", {"a.jar", "empty\\*"}, {"a.jar"}, {"empty\\"}},
        {"a folder that cannot be listed gives nothing", {"missing\\*", "a.jar"}, {"a.jar"}, {"missing\\"}},
        {"a folder with blanks", {"C:\\x y\\*"}, {"C:\\x y\\z.jar"}, {"C:\\x y\\"}},
        {"the entry's own separator is kept", {"lib/*"}, {"lib/b.jar"}, {"lib/"}},
        {"no other pattern", {"lib\\*.jar", "lib\\b*", "lib*"}, {"lib\\*.jar", "lib\\b*", "lib*"}, {}},
        {"twice is twice", {"lib/*", "lib/*"}, {"lib/b.jar", "lib/b.jar"}, {"lib/", "lib/"}},
        {"nothing to expand", {"a.jar", ""}, {"a.jar", ""}, {}},
    };
    for (const ExpansionCase& c : cases) {
        listedFolders().clear();
        EXPECT_EQ(expandClassPathWildcards(c.entries, windowsConventions()), c.expanded) << c.name;
        EXPECT_EQ(listedFolders(), c.listed) << c.name;
    }
}

TEST(ExpandClassPathWildcards, ARealFolder) {
    TempDir dir;
    dir.write("lib/one.jar", "");
    dir.write("lib/TWO.JAR", "");
    dir.write("lib/three.zip", "");
    dir.write("lib/nested/four.jar", "");
    dir.makeDir("lib/folder.jar");
    dir.makeDir("empty");
    const char sep = builtTarget().pathStyle == PathStyle::windows ? '\\' : '/';
    std::string lib = (dir.path() / "lib").string() + sep;
    Strings expanded =
        expandClassPathWildcards({lib + "*", (dir.path() / "empty").string() + sep + "*"}, builtTarget());
    // The system's listing order: compare as a set, and that nothing came twice.
    EXPECT_EQ(std::set<std::string>(expanded.begin(), expanded.end()),
              (std::set<std::string>{lib + "one.jar", lib + "TWO.JAR"}));
    EXPECT_EQ(expanded.size(), 2u);
}

}  // namespace
