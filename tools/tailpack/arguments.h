// The commands' option parsing: "--name VALUE", "--name=VALUE", flags,
// repeatable options, and "--" before positional arguments that begin with a
// dash.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionRule {
    std::string name;  // without the leading dashes
    bool takesValue = false;
    bool repeatable = false;
};

struct ParsedArguments {
    std::vector<std::string> positionals;
    std::map<std::string, std::vector<std::string>> options;  // a flag holds one empty value
    bool help = false;                                        // "--help" or "-h" anywhere before "--"
};

// False with a usage error for an unknown option, a missing value, a value
// given to a flag, or an option that is not repeatable given twice.
bool parseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& rules, ParsedArguments* parsed,
                    std::string* error);

bool hasOption(const ParsedArguments& parsed, const std::string& name);

// The option's (last) value, or `fallback` when it was not given.
std::string optionValue(const ParsedArguments& parsed, const std::string& name, const std::string& fallback = "");

// Every value given for a repeatable option, in order.
std::vector<std::string> optionValues(const ParsedArguments& parsed, const std::string& name);
