// A distribution read back: its entries listed with the packager's own name
// check, links and the start record kept out, and its runtime folder found by
// the VM library it holds.
#include "tools/tailpack/dist/distribution.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/tailpack/dist/start_record.h"

namespace fs = std::filesystem;

namespace {

class Distribution : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("distribution-test-" + std::to_string(std::random_device()()));
        for (const char* file : {"launch/demo", "app/a.jar", "rt-std-17-full/lib/server/libjvm.so",
                                 "rt-old-11-full/release", "start.sh", "start-command.txt"}) {
            fs::create_directories((dir_ / file).parent_path());
            std::ofstream(dir_ / file) << file;
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

const EntryCheck kAnyName = [](const std::string&, std::string*) { return true; };

TEST_F(Distribution, ListsSortedWithoutTheStartRecord) {
    DistributionListing listing;
    std::string error;
    ASSERT_TRUE(listDistribution(dir_, "the package", kAnyName, &listing, &error)) << error;
    EXPECT_EQ(listing.folders, (std::vector<std::string>{"app", "launch", "rt-old-11-full", "rt-std-17-full",
                                                         "rt-std-17-full/lib", "rt-std-17-full/lib/server"}));
    EXPECT_EQ(listing.files, (std::vector<std::string>{"app/a.jar", "launch/demo", "rt-old-11-full/release",
                                                       "rt-std-17-full/lib/server/libjvm.so", "start.sh"}));
    EXPECT_EQ(runtimeFolderOf(dir_, listing, false), "rt-std-17-full");
    EXPECT_EQ(runtimeFolderOf(dir_, listing, true), "") << "a Linux runtime holds no jvm.dll";
}

TEST_F(Distribution, RefusesLinksAndWhatThePackagerCannotCarry) {
    DistributionListing listing;
    std::string error;
    const EntryCheck noSpaces = [](const std::string& relative, std::string* reason) {
        if (relative.find(' ') == std::string::npos) return true;
        *reason = "a blank in " + relative;
        return false;
    };
    std::ofstream(dir_ / "app" / "b c.jar") << "b";
    EXPECT_FALSE(listDistribution(dir_, "the package", noSpaces, &listing, &error));
    EXPECT_EQ(error, "a blank in app/b c.jar");
    fs::remove(dir_ / "app" / "b c.jar");
    fs::create_symlink(dir_ / "start.sh", dir_ / "app" / "link.sh");
    listing = {};
    EXPECT_FALSE(listDistribution(dir_, "the installer", kAnyName, &listing, &error));
    EXPECT_EQ(error, "app/link.sh is a link; bundle copies what links lead to, and so must the installer");
}

TEST_F(Distribution, TheRecordMustBeBundlesAndForTheSystemAsked) {
    StartScriptPlan command;
    std::string error;
    EXPECT_FALSE(readDistributionRecord(dir_ / "missing", false, &command, &error));
    EXPECT_EQ(error, (dir_ / "missing").string() + " is not a folder");
    EXPECT_FALSE(readDistributionRecord(dir_, false, &command, &error)) << "the record here is no record";
    EXPECT_NE(error.find("start-command.txt: "), std::string::npos) << error;

    command.windows = true;
    command.launcher = "launch/demo.exe";
    command.mainClass = "demo.Main";
    std::ofstream(dir_ / kStartCommandFileName) << startCommandText(command);
    StartScriptPlan read;
    EXPECT_TRUE(readDistributionRecord(dir_, true, &read, &error)) << error;
    EXPECT_EQ(read.launcher, "launch/demo.exe");
    EXPECT_FALSE(readDistributionRecord(dir_, false, &read, &error));
    EXPECT_EQ(error, dir_.string() + " is a distribution for Windows, not for Linux");
}

}  // namespace
