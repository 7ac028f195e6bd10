// Limits in process: inputs far beyond the capacities the launcher names, fed
// to the classifier, the tail reader and the selection directly (a process
// cannot be handed some of them: Linux passes at most 128 KiB in one argument,
// Windows 32,767 characters of command line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "runtime/pick_folder.h"
#include "tail/read_string.h"
#include "tail/tail_record.h"
#include "tests/support/platform_fake.h"
#include "tests/support/tail_fixture.h"

namespace {

struct Argv {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    explicit Argv(std::vector<std::string> arguments) : texts(std::move(arguments)) {
        for (auto& t : texts) pointers.push_back(&t[0]);
        pointers.push_back(nullptr);
    }
    int count() const { return static_cast<int>(texts.size()); }
};

TEST(CommandLineLimits, ClassPathValueOf200000Characters) {
    std::string value;
    std::vector<std::string> entries;
    for (int i = 0; value.size() < 200000; ++i) {
        entries.push_back("lib/part" + std::to_string(i) + ".jar");
        if (i > 0) value += builtTarget().commandLineClassPathSeparator;
        value += entries.back();
    }
    Argv argv({"run", "-cp", value, "Main"});
    LaunchConfig config;
    classifyArguments(argv.count(), argv.pointers.data(), config);
    EXPECT_EQ(config.classPath, entries);
    EXPECT_STREQ(config.mainClass, "Main");
    EXPECT_EQ(argv.texts[2], value);  // the value is left whole for the argument log

    EXPECT_EQ(splitClassPath(std::string(200000, ';'), ';'), std::vector<std::string>{});
    EXPECT_EQ(splitClassPath(std::string(200000, 'x'), ';'), std::vector<std::string>{std::string(200000, 'x')});
}

TEST(CommandLineLimits, ThousandsOfOptionsAndArguments) {
    std::vector<std::string> arguments = {"run"};
    for (int i = 0; i < 2000; ++i) arguments.push_back("-Dk" + std::to_string(i) + "=v");
    arguments.push_back("Main");
    for (int i = 0; i < 5000; ++i) arguments.push_back(i % 2 ? "-x" + std::to_string(i) : std::to_string(i));
    Argv argv(arguments);
    LaunchConfig config;
    classifyArguments(argv.count(), argv.pointers.data(), config);
    ASSERT_EQ(config.jvmOptions.size(), 2000u);
    ASSERT_EQ(config.appArguments.size(), 5000u);
    for (size_t i = 0; i < 2000; ++i) EXPECT_EQ(config.jvmOptions[i], arguments[1 + i]);
    EXPECT_STREQ(config.mainClass, "Main");
    for (size_t i = 0; i < 5000; ++i) EXPECT_EQ(config.appArguments[i], arguments[2002 + i]);
}

TEST(TailLimits, OneValueOf100000BytesFillsEveryField) {
    std::string bytes = "MZ" + tailOf({std::string(100000, 'a'), "after"});
    ByteSource source = byteSourceFromMemory(bytes.data(), bytes.size());
    TailParse parse = parseWrapperTail(source, buildTailMarker());
    ASSERT_TRUE(parse.markerFound);
    // Every read stops at its capacity with the warning; the value outlasts all ten.
    ASSERT_EQ(parse.tooLong.size(), kTailFieldCount);
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        EXPECT_TRUE(parse.record.values[i] == std::string(kTailFields[i].capacity - 1, 'a')) << i;
        EXPECT_EQ(parse.tooLong[i].second, kTailFields[i].capacity) << i;
    }
}

TEST(TailLimits, AStringOfAMillionBytesReadsInCapacitySizedPieces) {
    std::string bytes(1000000, 'z');
    ByteSource source = byteSourceFromMemory(bytes.data(), bytes.size());
    size_t total = 0;
    for (;;) {
        ReadStringResult piece = readString(source, 500);
        total += piece.value.size();
        if (!piece.tooLong) {
            EXPECT_EQ(piece.value.size(), 1000000u % 499);
            break;
        }
        ASSERT_EQ(piece.value.size(), 499u);
    }
    EXPECT_EQ(total, bytes.size());
}

TEST(SelectionLimits, HundredThousandEntriesAndNamesOf1000Characters) {
    CapturedLog log;
    PickState state;
    const std::string name(1000, 'n');
    for (int i = 0; i < 100000; ++i) {
        std::string entry =
            i % 1000 == 0 ? "rt-" + name + "-" + std::to_string(i) + "-x" : "rt-other-" + std::to_string(i);
        considerEntry(state, entry.c_str(), name, [] { return true; });
    }
    EXPECT_EQ(state.bestVersion, 99000);
    EXPECT_EQ(state.bestName, "rt-" + name + "-99000-x");
    EXPECT_EQ(log.lines().size(), 200u);  // each of the 100 matches is logged, and each is a new best
}

}  // namespace
