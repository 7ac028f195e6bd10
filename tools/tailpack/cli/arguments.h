// The commands' option parsing: "--name VALUE", "--name=VALUE", flags,
// repeatable options, and "--" before positional arguments that begin with a
// dash; and the argument files ("@FILE") that may stand for arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One option, declared once with its help and the field its value goes to:
// the command's own arguments record holds what was given, so that every
// option a command reads is one it declared.
struct OptionRule {
    std::string name;       // without the leading dashes
    std::string valueName;  // "DIR" in "--runtime DIR"; empty for a flag
    std::string help;       // the option's text in the command's --help, one paragraph
    // A value may itself begin with "--" (a JVM option such as --add-opens=...)
    // as long as it is not one of the command's own options.
    bool dashedValues = false;
    // Where the option goes; one of them is set, by the functions below.
    std::string* text = nullptr;                  // a value given at most once
    std::optional<std::string>* maybe = nullptr;  // the same, where "not given" differs from every value
    std::vector<std::string>* list = nullptr;     // a value that may be given more than once, each kept
    bool* flag = nullptr;                         // a flag: true once given
};

OptionRule textOption(const std::string& name, const std::string& valueName, std::string* field,
                      const std::string& help);
OptionRule maybeOption(const std::string& name, const std::string& valueName, std::optional<std::string>* field,
                       const std::string& help);
OptionRule listOption(const std::string& name, const std::string& valueName, std::vector<std::string>* field,
                      const std::string& help);
OptionRule flagOption(const std::string& name, bool* field, const std::string& help);
// The rule, with values that may begin with "--".
OptionRule withDashedValues(OptionRule rule);

bool takesValue(const OptionRule& rule);

// A command's options under one heading of its help, as in "Distribution:",
// and the lines that follow them there.
struct OptionGroup {
    std::string heading;  // empty: the options follow the text above them
    std::vector<OptionRule> rules;
    std::string note;  // whole lines, each ending in a line break; may be empty
};

// The rules of every group, in order.
std::vector<OptionRule> groupRules(const std::vector<OptionGroup>& groups);

struct ParsedArguments {
    std::vector<std::string> positionals;
    bool help = false;  // "--help" or "-h" anywhere before "--"
};

// Stores each option in its rule's field. False with a usage error for an
// unknown option (naming the nearest one, when one is near), a missing
// value, a value given to a flag, or an option that is not repeatable given
// twice. A value given as the next argument may not look like an option
// ("--app-name --app-version 1.0" is a mistake, not a name): "--NAME=VALUE"
// gives such a value.
bool parseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& rules, ParsedArguments* parsed,
                    std::string* error);

// The candidate nearest to `given` by edit distance, when it is near enough
// to be a slip of the keyboard; empty otherwise.
std::string nearestName(const std::string& given, const std::vector<std::string>& candidates);

// The arguments of an argument file: one per line, as written (blanks
// included), without the line break (LF or CR LF); empty lines are skipped,
// and so is a UTF-8 byte order mark at the start.
std::vector<std::string> argumentFileLines(const std::string& text);

// Replaces each argument "@FILE" by the arguments in FILE; the arguments read
// from a file are taken as they are. "@@TEXT" stands for the argument "@TEXT".
// False with a reason when a file cannot be read.
bool expandArgumentFiles(const std::vector<std::string>& args, std::vector<std::string>* expanded, std::string* error);

// A --file-association value, EXT[=DESCRIPTION]: the extension without a
// leading dot, and the description given or else "APP file (.EXT)".
void splitFileAssociation(const std::string& value, const std::string& appName, std::string* extension,
                          std::string* description);
