// The tool's commands. Each takes the arguments after its name and returns
// the exit code: 0 done, 2 bad usage, 1 any other failure, with one line on
// standard error. The command table (commands/command_table.h) names them.
// Each command declares its options bound to the fields of its own arguments
// record (describe), and runCommand reads a command line into a new record
// before the command runs on it; the help is made from the same declaration.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/tailpack/cli/arguments.h"

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// What a command declares over its arguments record: what `tailpack NAME
// --help` says after its usage line, the options with their fields, and the
// positional arguments' names, in order, with theirs.
struct CommandHelp {
    std::string description;  // whole lines, each ending in a line break
    std::vector<OptionGroup> groups;
    std::string closing;  // whole lines after a blank line; may be empty
    std::vector<std::pair<const char*, std::string*>> positionals;
};

// One row of the command table.
struct Command {
    const char* name;
    const char* synopsis;  // the arguments, as in "Usage: tailpack NAME SYNOPSIS"
    const char* summary;   // the command's entry in `tailpack --help`
    // The declaration, bound to a record that is never filled: for the help.
    CommandHelp (*help)();
    // Runs the command, given its own row and the arguments after its name.
    int (*run)(const Command& command, const std::vector<std::string>& args);
};

// "Usage: tailpack NAME SYNOPSIS", the description, the option groups and
// the closing lines.
std::string commandHelpText(const Command& command);

// The prologue every command shares: reads the arguments into the fields the
// declaration binds. False with the exit code when the command is not to
// run: its help printed (0), or a usage error reported (2), as for an
// unknown option or another count of positional arguments.
bool readCommandLine(const Command& command, const CommandHelp& declared, const std::vector<std::string>& args,
                     int* exitCode);

// A command's run: a new arguments record, the command line read into it,
// and the command run on it.
template <typename Arguments>
int runCommand(const Command& command, const std::vector<std::string>& args, CommandHelp (*describe)(Arguments*),
               int (*run)(const Arguments&)) {
    Arguments arguments;
    int exitCode = kExitDone;
    if (!readCommandLine(command, describe(&arguments), args, &exitCode)) return exitCode;
    return run(arguments);
}

// A command's help: its declaration over a record kept only for it.
template <typename Arguments>
CommandHelp describedHelp(CommandHelp (*describe)(Arguments*)) {
    static Arguments unfilled;
    return describe(&unfilled);
}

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

// The one option that names who ships the application, which bundle,
// installer and deb all take: "NAME" or "NAME <ADDRESS>".
constexpr const char* kVendorOption = "vendor";

// The name of a vendor given as "NAME <ADDRESS>" (the whole text otherwise).
std::string vendorName(const std::string& vendor);
