// The command table is the tool's one list of its commands: dispatch, the
// tool's help and each command's help come from its rows and their option
// tables, so that a new command is a file and a row.
#include "tools/tailpack/commands/command_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "tools/tailpack/cli/help_text.h"
#include "tools/tailpack/cli/tool.h"

namespace {

struct Captured {
    int code;
    std::string out;
    std::string err;
};

Captured runCaptured(const std::vector<Command>& commands, const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = runTool(commands, args);
    std::string out = testing::internal::GetCapturedStdout();
    return {code, out, testing::internal::GetCapturedStderr()};
}

// The words of a text with single blanks between them: what a reader sees,
// wherever the help wraps its lines.
std::string words(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    std::string joined;
    while (in >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

bool showsWords(const std::string& text, const std::string& part) {
    return words(text).find(words(part)) != std::string::npos;
}

// A command of this test only, defined as a file in commands/ defines one.
struct ProbeArguments {
    std::string thing;
    std::string depth;
    bool quiet = false;
};

CommandHelp describeProbe(ProbeArguments* args) {
    return {"Probes the command table.\n",
            {{"Probe:",
              {textOption("depth", "N", &args->depth, "how deep to probe"),
               flagOption("quiet", &args->quiet, "say nothing")},
              ""}},
            "Probes end with exit code 7.\n",
            {{"THING", &args->thing}}};
}

int probe(const ProbeArguments& args) {
    std::printf("probe %s at depth %s\n", args.thing.c_str(), args.depth.c_str());
    return 7;
}

CommandHelp probeHelp() { return describedHelp(describeProbe); }

int runProbe(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeProbe, probe);
}

std::vector<Command> tableWithProbe() {
    std::vector<Command> commands = toolCommands();
    commands.push_back({"probe", "THING [options]", "probe the command table", probeHelp, runProbe});
    return commands;
}

TEST(CommandTable, EveryRowIsListedInTheToolsHelpAndAnswersItsOwn) {
    const std::string toolHelp = runCaptured(toolCommands(), {"--help"}).out;
    std::set<std::string> names;
    for (const Command& command : toolCommands()) {
        SCOPED_TRACE(command.name);
        EXPECT_TRUE(names.insert(command.name).second) << "a second row of the same name is never reached";
        EXPECT_TRUE(showsWords(toolHelp, std::string(command.name) + " " + command.synopsis + " " + command.summary))
            << toolHelp;
        for (const char* ask : {"--help", "-h"}) {
            const Captured run = runCaptured(toolCommands(), {command.name, ask});
            EXPECT_EQ(run.code, kExitDone);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(
                run.out.rfind(std::string("Usage: tailpack ") + command.name + " " + command.synopsis + "\n\n", 0), 0u)
                << run.out;
            EXPECT_EQ(run.out, commandHelpText(command));
        }
    }
}

TEST(CommandTable, EveryOptionIsDescribedInItsCommandsHelp) {
    for (const Command& command : toolCommands()) {
        const std::string help = commandHelpText(command);
        std::set<std::string> options;
        for (const OptionRule& rule : groupRules(command.help().groups)) {
            SCOPED_TRACE(std::string(command.name) + " --" + rule.name);
            EXPECT_TRUE(options.insert(rule.name).second) << "the second rule of a name is never used";
            EXPECT_NE(rule.help, "");
            EXPECT_EQ(rule.valueName.empty(), !takesValue(rule));
            EXPECT_TRUE(
                showsWords(help, "--" + rule.name + (takesValue(rule) ? " " + rule.valueName : "") + " " + rule.help))
                << help;
        }
    }
}

TEST(CommandTable, ARowIsAllANewCommandNeeds) {
    const std::vector<Command> commands = tableWithProbe();
    const Captured probe = runCaptured(commands, {"probe", "table", "--depth", "3"});
    EXPECT_EQ(probe.code, 7);
    EXPECT_EQ(probe.out, "probe table at depth 3\n");

    EXPECT_TRUE(showsWords(runCaptured(commands, {"help"}).out, "probe THING [options] probe the command table"));
    const Captured help = runCaptured(commands, {"probe", "--help"});
    EXPECT_EQ(help.code, kExitDone);
    EXPECT_EQ(help.out,
              "Usage: tailpack probe THING [options]\n"
              "\n"
              "Probes the command table.\n"
              "\n"
              "Probe:\n"
              "  --depth N                   how deep to probe\n"
              "  --quiet                     say nothing\n"
              "\n"
              "Probes end with exit code 7.\n");

    const Captured bad = runCaptured(commands, {"probe", "table", "--deep"});
    EXPECT_EQ(bad.code, kExitUsage);
    EXPECT_EQ(bad.err, "tailpack probe: unknown option --deep\n");
    const Captured slip = runCaptured(commands, {"probe", "table", "--depht", "3"});
    EXPECT_EQ(slip.code, kExitUsage);
    EXPECT_EQ(slip.err, "tailpack probe: unknown option --depht (did you mean --depth?)\n");
    const Captured count = runCaptured(commands, {"probe", "table", "chair"});
    EXPECT_EQ(count.code, kExitUsage);
    EXPECT_EQ(count.err, "tailpack probe: expected THING (see tailpack probe --help)\n");
    const Captured absent = runCaptured(toolCommands(), {"probe", "table"});
    EXPECT_EQ(absent.code, kExitUsage);
    EXPECT_EQ(absent.err, "tailpack: unknown command probe (see tailpack --help)\n");
    const Captured misspelt = runCaptured(toolCommands(), {"instaler", "dist", "out.exe"});
    EXPECT_EQ(misspelt.code, kExitUsage);
    EXPECT_EQ(misspelt.err, "tailpack: unknown command instaler (did you mean installer?)\n");
}

TEST(HelpEntry, WrapsTheTextInItsColumn) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
    const std::string entry = helpEntry("--name VALUE", text, 30);
    EXPECT_EQ(entry.rfind("  --name VALUE                word0 word1 ", 0), 0u) << entry;
    EXPECT_EQ(words(entry), words("--name VALUE " + text));
    std::istringstream lines(entry);
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), kHelpWidth) << line;
        if (count > 1) {
            EXPECT_EQ(line.find_first_not_of(' '), 30u) << line;
        }
    }
    EXPECT_GT(count, 3u);

    // A head that reaches the column puts the text under it; a word wider than the line stays whole.
    EXPECT_EQ(helpEntry("installer DIST OUT.exe [options]", "build it", 33),
              "  installer DIST OUT.exe [options]\n" + std::string(33, ' ') + "build it\n");
    const std::string wide(90, 'w');
    EXPECT_EQ(helpEntry("--x", "a " + wide + " b", 30), "  --x" + std::string(25, ' ') + "a\n" + std::string(30, ' ') +
                                                            wide + "\n" + std::string(30, ' ') + "b\n");
}

}  // namespace
