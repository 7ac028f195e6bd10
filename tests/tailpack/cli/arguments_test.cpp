// The options bound to their fields, the nearest name for a slip, and the
// argument files.
#include "tools/tailpack/cli/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A command's arguments record as the tests bind it.
struct ProbeFields {
    std::string name = "default";
    std::optional<std::string> maybe;
    std::vector<std::string> extra;
    bool flag = false;
};

std::vector<OptionRule> probeRules(ProbeFields* fields) {
    return {textOption("name", "N", &fields->name, "a name"), maybeOption("maybe", "M", &fields->maybe, "a maybe"),
            listOption("extra", "V", &fields->extra, "an extra"), flagOption("flag", &fields->flag, "a flag")};
}

TEST(ParseArguments, FormsAndUsageErrors) {
    ProbeFields fields;
    const std::vector<OptionRule> rules = probeRules(&fields);
    ParsedArguments parsed;
    std::string error;
    ASSERT_TRUE(parseArguments({"in", "--name", "-x", "--extra=a=b", "--extra", "", "--flag", "--", "--out"}, rules,
                               &parsed, &error))
        << error;
    EXPECT_EQ(parsed.positionals, (std::vector<std::string>{"in", "--out"}));
    EXPECT_EQ(fields.name, "-x");
    EXPECT_EQ(fields.extra, (std::vector<std::string>{"a=b", ""}));
    EXPECT_TRUE(fields.flag);
    EXPECT_FALSE(fields.maybe.has_value());
    EXPECT_FALSE(parsed.help);

    // What is not given keeps the record's default; an empty value is given.
    ProbeFields untouched;
    ASSERT_TRUE(parseArguments({"--maybe="}, probeRules(&untouched), &parsed, &error)) << error;
    EXPECT_EQ(untouched.name, "default");
    EXPECT_FALSE(untouched.flag);
    EXPECT_EQ(untouched.maybe, std::optional<std::string>(""));
    ASSERT_TRUE(parseArguments({"-h"}, rules, &parsed, &error));
    EXPECT_TRUE(parsed.help);

    const std::vector<std::vector<std::string>> bad = {
        {"--nope"},
        {"-x"},
        {"--name"},
        {"--name", "a", "--name", "b"},
        {"--maybe", "a", "--maybe=b"},
        {"--flag=1"},
        // A value that looks like an option: forgotten, not meant.
        {"--name", "--flag"},
        {"--name", "--extra=x"},
        {"--name", "--other"},
        {"--name", "--"},
        {"--name", "-h"},
        {"--name", "--help"},
    };
    for (const auto& args : bad) {
        ProbeFields scratch;
        EXPECT_FALSE(parseArguments(args, probeRules(&scratch), &parsed, &error)) << args[0] << " " << args.back();
    }
}

TEST(ParseArguments, DashedValuesMayNotNameTheCommandsOwnOptions) {
    std::vector<std::string> jvmOptions;
    std::string name;
    const std::vector<OptionRule> rules = {withDashedValues(listOption("jvm-option", "OPT", &jvmOptions, "an option")),
                                           textOption("name", "N", &name, "a name")};
    ParsedArguments parsed;
    std::string error;
    ASSERT_TRUE(parseArguments({"--jvm-option", "--add-opens=a/b=ALL", "--jvm-option", "-Xmx1m", "--name=--x"}, rules,
                               &parsed, &error))
        << error;
    EXPECT_EQ(jvmOptions, (std::vector<std::string>{"--add-opens=a/b=ALL", "-Xmx1m"}));
    EXPECT_EQ(name, "--x");
    for (const char* own : {"--name", "--name=x", "--jvm-option", "--help", "--"}) {
        EXPECT_FALSE(parseArguments({"--jvm-option", own, "v"}, rules, &parsed, &error)) << own;
        EXPECT_NE(error.find("--jvm-option=" + std::string(own)), std::string::npos) << error;
    }
}

TEST(ParseArguments, AnUnknownOptionNamesTheNearestOne) {
    ProbeFields fields;
    const std::vector<OptionRule> rules = probeRules(&fields);
    ParsedArguments parsed;
    std::string error;
    const struct {
        const char* given;
        const char* message;
    } cases[] = {
        {"--nmae", "unknown option --nmae (did you mean --name?)"},
        {"--extras=1", "unknown option --extras (did you mean --extra?)"},
        {"--flg", "unknown option --flg (did you mean --flag?)"},
        {"--quiet", "unknown option --quiet"},
        {"--x", "unknown option --x"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parseArguments({c.given}, rules, &parsed, &error)) << c.given;
        EXPECT_EQ(error, c.message);
    }
}

TEST(NearestName, OnlyASlipOfTheKeyboardAway) {
    const std::vector<std::string> commands = {"write", "show", "bundle", "stamp", "installer", "deb"};
    const struct {
        const char* given;
        const char* nearest;
    } cases[] = {
        {"instaler", "installer"}, {"bundel", "bundle"}, {"shwo", "show"}, {"debb", "deb"}, {"wirte", "write"},
        {"stmp", "stamp"},         {"probe", ""},        {"x", ""},        {"", ""},        {"installers", "installer"},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestName(c.given, commands), c.nearest) << c.given;
    EXPECT_EQ(nearestName("anything", {}), "");
}

TEST(ArgumentFileLines, OneArgumentPerLine) {
    EXPECT_EQ(argumentFileLines("a\n b c \r\n\n\r\nlast"), (std::vector<std::string>{"a", " b c ", "last"}));
    EXPECT_EQ(argumentFileLines("\xEF\xBB\xBF@x\n"), (std::vector<std::string>{"@x"}));
    EXPECT_EQ(argumentFileLines("a\rb\n\t\n"), (std::vector<std::string>{"a\rb", "\t"}));
    EXPECT_EQ(argumentFileLines(""), std::vector<std::string>{});
}

}  // namespace
