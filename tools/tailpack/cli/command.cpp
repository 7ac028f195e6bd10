#include "tools/tailpack/cli/command.h"

#include <cstdio>

#include "text/utf16_text.h"
#include "tools/tailpack/cli/help_text.h"
#include "tools/tailpack/files/temporary_output.h"

std::string commandHelpText(const Command& command) {
    const CommandHelp help = command.help();
    std::string text =
        std::string("Usage: tailpack ") + command.name + " " + command.synopsis + "\n\n" + help.description + "\n";
    for (const OptionGroup& group : help.groups) text += optionGroupText(group);
    if (!help.closing.empty()) text += "\n" + help.closing;
    return text;
}

bool readCommandLine(const Command& command, const CommandHelp& declared, const std::vector<std::string>& args,
                     int* exitCode) {
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(args, groupRules(declared.groups), &parsed, &error)) {
        *exitCode = reportFailure(command.name, error, kExitUsage);
        return false;
    }
    if (parsed.help) {
        const std::string text = commandHelpText(command);
        std::fwrite(text.data(), 1, text.size(), stdout);
        *exitCode = kExitDone;
        return false;
    }
    if (parsed.positionals.size() != declared.positionals.size()) {
        std::string expected;
        for (size_t i = 0; i < declared.positionals.size(); ++i) {
            const bool last = i + 1 == declared.positionals.size();
            expected += std::string(i == 0 ? "" : last ? " and " : ", ") + declared.positionals[i].first;
        }
        *exitCode = reportFailure(command.name, "expected " + expected + " (see tailpack " + command.name + " --help)",
                                  kExitUsage);
        return false;
    }
    for (size_t i = 0; i < parsed.positionals.size(); ++i) *declared.positionals[i].second = parsed.positionals[i];
    return true;
}

int reportFailure(const char* command, const std::string& message, int code) {
    // A value with a line break in it is shown escaped, so that the failure stays one line, and so
    // are control characters and bytes that are no UTF-8, which would reach the terminal raw.
    std::string line;
    for (size_t i = 0; i < message.size();) {
        const unsigned char c = static_cast<unsigned char>(message[i]);
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        std::u16string ignored;
        if (c >= 0x80 && length > 1 && i + length <= message.size() &&
            utf16FromUtf8(message.substr(i, length), &ignored)) {
            line += message.substr(i, length);
            i += length;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        line += c < 0x20 || c >= 0x7F ? std::string(escape) : std::string(1, static_cast<char>(c));
        ++i;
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

std::string vendorName(const std::string& vendor) {
    const size_t open = vendor.find(" <");
    return open == std::string::npos || vendor.back() != '>' ? vendor : vendor.substr(0, open);
}
