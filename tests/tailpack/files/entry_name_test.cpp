// The names one entry of a folder may have, on Linux and on Windows, and
// how Windows compares them.
#include "tools/tailpack/files/entry_name.h"

#include <gtest/gtest.h>

#include "tests/support/refusal.h"
#include "tools/tailpack/files/windows_names.h"

namespace {

std::string entryRefusal(const std::string& name, bool windows) {
    return refusal([&](std::string* error) { return checkEntryName(name, windows, "name", error); });
}

TEST(EntryName, WindowsRules) {
    EXPECT_EQ(entryRefusal("launcher.exe", true), "");
    EXPECT_EQ(entryRefusal("a b", true), "");
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a:b", "a?", "a.", "a ", "CON", "nul.txt", "com1", "a\tb"}) {
        EXPECT_NE(entryRefusal(bad, true), "") << bad;
    }
    EXPECT_EQ(entryRefusal("a\\b", false), "");
    EXPECT_EQ(entryRefusal("CON", false), "");
    EXPECT_NE(entryRefusal("a/b", false), "");
}

TEST(WindowsNames, AProgramsNameEndsInExeAfterAtLeastOneCharacter) {
    const struct {
        const char* name;
        bool program;
    } cases[] = {
        {"a.exe", true}, {"Demo.EXE", true}, {"x.Exe", true},      {"a.b.exe", true}, {".exe", false},
        {"exe", false},  {"a.exe ", false},  {"a.exe.txt", false}, {"a.ex", false},   {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(endsWithExe(c.name), c.program) << c.name;
    EXPECT_EQ(lowerCase("Setup.EXE-\xC3\x89"), "setup.exe-\xC3\x89");
}

}  // namespace
