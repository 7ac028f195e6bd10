#include "tools/tailpack/cli/command.h"

#include <cstdio>

#include "tools/tailpack/cli/help_text.h"
#include "tools/tailpack/files/temporary_output.h"

bool parseCommandArguments(const Command& command, const std::vector<std::string>& args, ParsedArguments* parsed,
                           std::string* error) {
    return parseArguments(args, groupRules(command.help().groups), parsed, error);
}

std::string commandHelpText(const Command& command) {
    const CommandHelp help = command.help();
    std::string text =
        std::string("Usage: tailpack ") + command.name + " " + command.synopsis + "\n\n" + help.description + "\n";
    for (const OptionGroup& group : help.groups) text += optionGroupText(group);
    if (!help.closing.empty()) text += "\n" + help.closing;
    return text;
}

int printCommandHelp(const Command& command) {
    const std::string text = commandHelpText(command);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitDone;
}

int reportFailure(const char* command, const std::string& message, int code) {
    // A value with a line break in it is shown escaped, so that the failure stays one line.
    std::string line;
    for (unsigned char c : message) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        line += c < 0x20 || c == 0x7F ? std::string(escape) : std::string(1, static_cast<char>(c));
    }
    std::fprintf(stderr, "tailpack %s: %s\n", command, line.c_str());
    return code;
}

bool usageFailure(CommandFailure* failure, const std::string& message) {
    *failure = {kExitUsage, message};
    return false;
}

bool runFailure(CommandFailure* failure, const std::string& message) {
    *failure = {kExitFailed, message};
    return false;
}

void removeLeftovers(const char* command, const std::filesystem::path& out) {
    for (const std::filesystem::path& path : removeStaleTemporaries(out)) {
        std::printf("tailpack %s: removed %s, left by a run that was stopped before its end\n", command,
                    path.string().c_str());
    }
}
