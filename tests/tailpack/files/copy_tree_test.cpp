// A tree's links replaced by what they lead to, as jlink's runtime needs
// before it is packed: files and folders become copies, links that lead
// nowhere go, and no link is left, inside the tree or out of it.
#include "tools/tailpack/files/copy_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class ReplaceLinks : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("copy-tree-test-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_ / "outside");
        fs::create_directories(dir_ / "rt" / "legal" / "java.base");
        fs::create_directories(dir_ / "rt" / "legal" / "java.logging");
        write(dir_ / "rt" / "legal" / "java.base" / "LICENSE", "the license\n");
        write(dir_ / "outside" / "NOTICE", "from outside\n");
        fs::create_directories(dir_ / "outside" / "folder");
        write(dir_ / "outside" / "folder" / "inner", "inner\n");
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string content(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    int linksLeft() const {
        int links = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_ / "rt")) {
            links += entry.is_symlink() ? 1 : 0;
        }
        return links;
    }

    fs::path dir_;
};

TEST_F(ReplaceLinks, EveryLinkBecomesACopyOfWhatItLeadsTo) {
    const fs::path logging = dir_ / "rt" / "legal" / "java.logging";
    // As jlink writes them: relative links into java.base's folder.
    fs::create_symlink("../java.base/LICENSE", logging / "LICENSE");
    fs::create_symlink(dir_ / "outside" / "NOTICE", logging / "NOTICE");
    fs::create_directory_symlink(dir_ / "outside" / "folder", logging / "folder");
    fs::create_symlink("no-such-file", logging / "dangling");
    ASSERT_EQ(linksLeft(), 4);

    std::string error;
    ASSERT_TRUE(replaceLinksWithCopies(dir_ / "rt", &error)) << error;
    EXPECT_EQ(linksLeft(), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(logging / "LICENSE")));
    EXPECT_EQ(content(logging / "LICENSE"), "the license\n");
    EXPECT_EQ(content(logging / "NOTICE"), "from outside\n");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(logging / "folder")));
    EXPECT_EQ(content(logging / "folder" / "inner"), "inner\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(logging / "dangling")));
    // The originals are left as they were, and no temporary stays behind.
    EXPECT_EQ(content(dir_ / "rt" / "legal" / "java.base" / "LICENSE"), "the license\n");
    EXPECT_EQ(content(dir_ / "outside" / "NOTICE"), "from outside\n");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".tailpack-"), std::string::npos) << entry.path();
    }
}

TEST_F(ReplaceLinks, AFolderThatCannotBeListedIsAReason) {
    std::string error;
    EXPECT_FALSE(replaceLinksWithCopies(dir_ / "no-such-folder", &error));
    EXPECT_NE(error.find("cannot list"), std::string::npos) << error;
}

}  // namespace
