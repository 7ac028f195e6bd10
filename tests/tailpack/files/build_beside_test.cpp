// OUT built beside itself: in place whole after a build that succeeds, as it
// was after one that fails, and no temporary left either way, whether the
// folder itself or a file inside it becomes OUT.
#include "tools/tailpack/files/build_beside.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tailpack/files/file_io.h"

namespace fs = std::filesystem;

namespace {

class BuildBeside : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("build-beside-test-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static std::string content(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }

    static bool put(const fs::path& path, const std::string& text, std::string* error) {
        return writeNewFile(path, std::vector<unsigned char>(text.begin(), text.end()), kOwnerPermissions, error);
    }

    fs::path dir_;
};

TEST_F(BuildBeside, TheFolderOrAFileInsideBecomesOut) {
    std::string error;
    const fs::path folderOut = dir_ / "dist";
    ASSERT_TRUE(buildBesideOut(
        folderOut,
        [](const fs::path& folder, fs::path* result, std::string* reason) {
            *result = folder;
            return put(folder / "a.txt", "a", reason);
        },
        &error))
        << error;
    EXPECT_EQ(content(folderOut / "a.txt"), "a");

    const fs::path fileOut = dir_ / "out.deb";
    ASSERT_TRUE(buildBesideOut(
        fileOut,
        [](const fs::path& folder, fs::path* result, std::string* reason) {
            *result = folder / "package.deb";
            return put(folder / "scratch", "left behind", reason) && put(*result, "package", reason);
        },
        &error))
        << error;
    EXPECT_EQ(content(fileOut), "package");
    EXPECT_EQ(entries().size(), 2u) << "the folder around the file stays behind";
}

TEST_F(BuildBeside, AFailedBuildLeavesOutAsItWasAndNoTemporary) {
    const fs::path out = dir_ / "out.txt";
    std::string error;
    ASSERT_TRUE(put(out, "old", &error)) << error;
    const bool built = buildBesideOut(
        out,
        [](const fs::path& folder, fs::path* result, std::string* reason) {
            *result = folder / "new";
            put(*result, "half", reason);
            *reason = "the build stopped";
            return false;
        },
        &error);
    EXPECT_FALSE(built);
    EXPECT_EQ(error, "the build stopped");
    EXPECT_EQ(content(out), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

TEST_F(BuildBeside, AFolderCannotReplaceAFullFolder) {
    const fs::path out = dir_ / "dist";
    fs::create_directories(out / "kept");
    std::string error;
    EXPECT_FALSE(buildBesideOut(
        out,
        [](const fs::path& folder, fs::path* result, std::string*) {
            *result = folder;
            return true;
        },
        &error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(out / "kept"));
    EXPECT_EQ(entries(), std::vector<std::string>{"dist"});
}

}  // namespace
