// The tool's commands. Each takes the arguments after its name and returns
// the exit code: 0 done, 2 bad usage, 1 any other failure, with one line on
// standard error. The command table (command_table.h) names them; their help
// is made from their option tables.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/cli/arguments.h"

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// What `tailpack NAME --help` says after its usage line.
struct CommandHelp {
    std::string description;  // whole lines, each ending in a line break
    std::vector<OptionGroup> groups;
    std::string closing;  // whole lines after a blank line; may be empty
};

// One row of the command table.
struct Command {
    const char* name;
    const char* synopsis;  // the arguments, as in "Usage: tailpack NAME SYNOPSIS"
    const char* summary;   // the command's entry in `tailpack --help`
    CommandHelp (*help)();
    // Runs the command, given its own row and the arguments after its name.
    int (*run)(const Command& command, const std::vector<std::string>& args);
};

// Parses the arguments by the options of the command's help.
bool parseCommandArguments(const Command& command, const std::vector<std::string>& args, ParsedArguments* parsed,
                           std::string* error);

// "Usage: tailpack NAME SYNOPSIS", the description, the option groups and
// the closing lines.
std::string commandHelpText(const Command& command);

// Writes commandHelpText to standard output; returns kExitDone.
int printCommandHelp(const Command& command);

// Removes the temporaries that runs killed before their end left beside OUT,
// with a line for each on standard output.
void removeLeftovers(const char* command, const std::filesystem::path& out);

// "tailpack COMMAND: message" on standard error; returns `code`.
int reportFailure(const char* command, const std::string& message, int code);

// How a step of a command failed: the exit code the command ends with and
// the line it reports.
struct CommandFailure {
    int code = kExitFailed;
    std::string message;
};

// Fill `failure` with a usage error (exit code 2) or another failure (1);
// return false.
bool usageFailure(CommandFailure* failure, const std::string& message);
bool runFailure(CommandFailure* failure, const std::string& message);
