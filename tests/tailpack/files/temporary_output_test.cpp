// The temporaries' guard: what an interruption leaves (nothing but a finished
// OUT), how the tool ends (by the signal), and which leftovers the next run
// removes. Each interruption runs in a death test's child process.
#include "tools/tailpack/files/temporary_output.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

class TemporaryOutput : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("temporary-output-test-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void touch(const fs::path& path) { std::ofstream(path) << "half"; }

    fs::path dir_;
};

TEST_F(TemporaryOutput, NamesCarryTheTargetAndTheProcess) {
    const fs::path a = temporarySibling(dir_ / "out.exe");
    const fs::path b = temporarySibling(dir_ / "out.exe");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), dir_);
    const std::string name = a.filename().string();
    EXPECT_EQ(name.rfind("out.exe.tailpack-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
}

TEST_F(TemporaryOutput, AnInterruptionRemovesTheTemporaryAndEndsByTheSignal) {
    for (int signal : {SIGINT, SIGTERM}) {
        const fs::path temporary = temporarySibling(dir_ / "out");
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_DFL);
                TemporaryGuard guard;
                guard.track(temporary);
                touch(temporary);
                std::raise(signal);  // noted, not ending the process yet
                if (!fs::exists(temporary)) std::exit(3);
                stopIfInterrupted();
                std::exit(4);
            },
            testing::KilledBySignal(signal), "")
            << signal;
        EXPECT_FALSE(fs::exists(temporary)) << signal;
    }
}

TEST_F(TemporaryOutput, ASignalDuringTheRenameEndsTheToolWithTheOutputComplete) {
    const fs::path out = dir_ / "out";
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            TemporaryGuard guard;
            const fs::path temporary = temporarySibling(out);
            guard.track(temporary);
            touch(temporary);
            std::raise(SIGTERM);
            fs::rename(temporary, out);
            guard.keep();
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(fs::exists(out));
}

TEST_F(TemporaryOutput, ASignalIgnoredAtStartStaysIgnored) {
    const fs::path temporary = temporarySibling(dir_ / "out");
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_IGN);
            TemporaryGuard guard;
            guard.track(temporary);
            touch(temporary);
            std::raise(SIGTERM);
            stopIfInterrupted();
            guard.keep();
            std::exit(fs::exists(temporary) ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TemporaryOutput, AGuardEndingWithoutKeepRemovesItsTemporary) {
    const fs::path file = temporarySibling(dir_ / "out");
    const fs::path folder = temporarySibling(dir_ / "dist");
    {
        TemporaryGuard guard;
        guard.track(file);
        touch(file);
    }
    {
        TemporaryGuard guard;
        guard.track(folder);
        fs::create_directories(folder / "rt" / "lib");
        touch(folder / "rt" / "lib" / "modules");
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
