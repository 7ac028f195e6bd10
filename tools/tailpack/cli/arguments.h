// The commands' option parsing: "--name VALUE", "--name=VALUE", flags,
// repeatable options, and "--" before positional arguments that begin with a
// dash; and the argument files ("@FILE") that may stand for arguments.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionRule {
    std::string name;  // without the leading dashes
    bool takesValue = false;
    bool repeatable = false;
    // A value may itself begin with "--" (a JVM option such as --add-opens=...)
    // as long as it is not one of the command's own options.
    bool dashedValues = false;
    std::string valueName = "";  // "DIR" in "--runtime DIR"; empty for a flag
    std::string help = "";       // the option's text in the command's --help, one paragraph
};

// A command's options under one heading of its help, as in "Distribution:",
// and the lines that follow them there.
struct OptionGroup {
    std::string heading;  // empty: the options follow the text above them
    std::vector<OptionRule> rules;
    std::string note;  // whole lines, each ending in a line break; may be empty
};

OptionRule valueOption(const std::string& name, const std::string& valueName, const std::string& help);
// An option that may be given more than once, each value kept.
OptionRule listOption(const std::string& name, const std::string& valueName, const std::string& help);
OptionRule flagOption(const std::string& name, const std::string& help);

// The rules of every group, in order.
std::vector<OptionRule> groupRules(const std::vector<OptionGroup>& groups);

struct ParsedArguments {
    std::vector<std::string> positionals;
    std::map<std::string, std::vector<std::string>> options;  // a flag holds one empty value
    bool help = false;                                        // "--help" or "-h" anywhere before "--"
};

// False with a usage error for an unknown option, a missing value, a value
// given to a flag, or an option that is not repeatable given twice. A value
// given as the next argument may not look like an option ("--app-name
// --app-version 1.0" is a mistake, not a name): "--NAME=VALUE" gives such a
// value.
bool parseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& rules, ParsedArguments* parsed,
                    std::string* error);

// The arguments of an argument file: one per line, as written (blanks
// included), without the line break (LF or CR LF); empty lines are skipped,
// and so is a UTF-8 byte order mark at the start.
std::vector<std::string> argumentFileLines(const std::string& text);

// Replaces each argument "@FILE" by the arguments in FILE; the arguments read
// from a file are taken as they are. "@@TEXT" stands for the argument "@TEXT".
// False with a reason when a file cannot be read.
bool expandArgumentFiles(const std::vector<std::string>& args, std::vector<std::string>* expanded, std::string* error);

bool hasOption(const ParsedArguments& parsed, const std::string& name);

// The option's (last) value, or `fallback` when it was not given.
std::string optionValue(const ParsedArguments& parsed, const std::string& name, const std::string& fallback = "");

// Every value given for a repeatable option, in order.
std::vector<std::string> optionValues(const ParsedArguments& parsed, const std::string& name);
