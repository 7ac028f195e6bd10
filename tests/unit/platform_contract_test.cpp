// The system's own platform table keeps the promises its header makes; the
// same tests run against the POSIX and (under Wine) the Win32 implementation.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "platform/platform.h"
#include "target/target_conventions.h"
#include "tests/unit/platform_fake.h"

namespace {

TEST(PlatformDirStream, ListsEveryEntryOnceDotsAndFilesIncluded) {
    TempDir dir;
    dir.makeDir("rt-std-17-full");
    dir.write("plain-file", "x");
    dir.write(".hidden", "");
    DirStream* stream = systemPlatform().openDir(dir.path().string().c_str());
    ASSERT_NE(stream, nullptr);
    std::multiset<std::string> names;
    while (const char* name = systemPlatform().readDir(stream)) names.insert(name);
    EXPECT_EQ(systemPlatform().closeDir(stream), 0);
    EXPECT_EQ(names, (std::multiset<std::string>{".", "..", ".hidden", "plain-file", "rt-std-17-full"}));
}

TEST(PlatformDirStream, TrailingSeparatorIsAccepted) {
    TempDir dir;
    dir.write("only", "");
    std::string withSeparator = dir.path().string() + (builtTarget().pathStyle == PathStyle::windows ? "\\" : "/");
    DirStream* stream = systemPlatform().openDir(withSeparator.c_str());
    ASSERT_NE(stream, nullptr);
    int count = 0;
    while (systemPlatform().readDir(stream) != nullptr) ++count;
    systemPlatform().closeDir(stream);
    EXPECT_EQ(count, 3);
}

TEST(PlatformDirStream, Errors) {
    errno = 0;
    EXPECT_EQ(systemPlatform().openDir(""), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(systemPlatform().openDir(nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    TempDir dir;
    EXPECT_EQ(systemPlatform().openDir((dir.path() / "missing").string().c_str()), nullptr);
    std::string file = dir.write("file", "x").string();
    EXPECT_EQ(systemPlatform().openDir(file.c_str()), nullptr);
    errno = 0;
    EXPECT_EQ(systemPlatform().readDir(nullptr), nullptr);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(systemPlatform().closeDir(nullptr), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(PlatformOpenFile, RefusesFoldersAndTranslatesOnlyInTextModeOnWindows) {
    TempDir dir;
    EXPECT_EQ(systemPlatform().openFile(dir.makeDir("folder").string().c_str(), false), nullptr);
    EXPECT_EQ(systemPlatform().openFile(dir.makeDir("folder").string().c_str(), true), nullptr);
    std::string path = dir.write("text",
                                 "a\r\nb\x1a"
                                 "c")
                           .string();
    auto readAll = [&](bool text) {
        FILE* file = systemPlatform().openFile(path.c_str(), text);
        EXPECT_NE(file, nullptr);
        std::string content;
        for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;) content.push_back(static_cast<char>(c));
        if (file != nullptr) std::fclose(file);
        return content;
    };
    EXPECT_EQ(readAll(false),
              "a\r\nb\x1a"
              "c");
    EXPECT_EQ(readAll(true), builtTarget().pathStyle == PathStyle::windows ? "a\nb"
                                                                           : "a\r\nb\x1a"
                                                                             "c");
}

TEST(PlatformCurrentDirectory, RoundTrip) {
    std::string before;
    ASSERT_TRUE(systemPlatform().currentDirectory(&before));
    TempDir dir;
    ASSERT_TRUE(systemPlatform().setCurrentDirectory(dir.path().string().c_str()));
    std::string inside;
    ASSERT_TRUE(systemPlatform().currentDirectory(&inside));
    EXPECT_EQ(std::filesystem::canonical(inside), std::filesystem::canonical(dir.path()));
    EXPECT_FALSE(systemPlatform().setCurrentDirectory((dir.path() / "missing").string().c_str()));
    ASSERT_TRUE(systemPlatform().setCurrentDirectory(before.c_str()));
}

void setFlag(void* flag) { *static_cast<int*>(flag) = 42; }

TEST(PlatformThread, RunsTheEntryAndWaitsForIt) {
    int flag = 0;
    ThreadHandle thread;
    ASSERT_TRUE(systemPlatform().createThread(setFlag, &flag, &thread));
    systemPlatform().waitThread(thread);
    EXPECT_EQ(flag, 42);
}

TEST(PlatformLibrary, MissingLibraryFailsWithAReason) {
    TempDir dir;
    std::string missing = (dir.path() / "missing-library").string();
    EXPECT_EQ(systemPlatform().loadLibrary(missing.c_str(), dir.path().string().c_str()), nullptr);
    SystemError error = systemPlatform().lastLibraryError();
    EXPECT_TRUE(error.hasText);
    EXPECT_FALSE(error.text.empty());
}

}  // namespace
