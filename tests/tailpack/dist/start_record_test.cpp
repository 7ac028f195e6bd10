// The start record that bundle writes and installer and deb read back.
#include "tools/tailpack/dist/start_record.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tailpack/sample_command.h"

namespace {

TEST(StartCommandRecord, ReadsBackWhatBundleWrites) {
    StartScriptPlan plan = sampleCommand();
    plan.windows = false;
    plan.jvmOptions.push_back("-Dtext=two\nlines\r\\n");
    plan.arguments = {"--fast", "two words"};
    StartScriptPlan read;
    std::string error;
    ASSERT_TRUE(parseStartCommand(startCommandText(plan), &read, &error)) << error;
    EXPECT_EQ(read.windows, plan.windows);
    EXPECT_EQ(read.launcher, plan.launcher);
    EXPECT_EQ(read.jvmOptions, plan.jvmOptions);
    EXPECT_EQ(read.classPath, plan.classPath);
    EXPECT_EQ(read.mainClass, plan.mainClass);
    EXPECT_EQ(read.arguments, plan.arguments);
    EXPECT_FALSE(read.console);
}

// A command-line tool's record says so; a windowed one's (and an older
// bundle's) says nothing.
TEST(StartCommandRecord, ReadsBackWhetherTheDistributionIsACommandLineTool) {
    for (const bool console : {false, true}) {
        StartScriptPlan plan = sampleCommand();
        plan.console = console;
        const std::string text = startCommandText(plan);
        EXPECT_EQ(text.find("interface console\n") != std::string::npos, console);
        StartScriptPlan read;
        std::string error;
        ASSERT_TRUE(parseStartCommand(text, &read, &error)) << error;
        EXPECT_EQ(read.console, console);
    }
}

TEST(StartCommandRecord, RefusesWhatBundleNeverWrites) {
    const char* const texts[] = {
        "launcher l\nmain-class m\n",                                                        // no system
        "system windows\nmain-class m\n",                                                    // no launcher
        "system windows\nlauncher l\n",                                                      // no main class
        "system windows\nlauncher l\nlauncher k\nmain-class m\n",                            // a launcher twice
        "system mac\nlauncher l\nmain-class m\n",                                            // an unknown system
        "system windows\nlauncher l\nmain-class m\ncolour red\n",                            // an unknown key
        "system windows\nlauncher l\nmain-class m\njvm-option\n",                            // no value
        "system windows\nlauncher l\nmain-class m\\t\n",                                     // an unknown escape
        "system windows\nlauncher l\nmain-class m\\\n",                                      // a lone backslash
        "system windows\nlauncher l\nmain-class m\ninterface gui\n",                         // an unknown interface
        "system windows\nlauncher l\nmain-class m\ninterface console\ninterface console\n",  // twice
    };
    for (const char* text : texts) {
        StartScriptPlan read;
        std::string error;
        EXPECT_FALSE(parseStartCommand(text, &read, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
