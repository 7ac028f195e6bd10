#include "tools/tailpack/cli/arguments.h"

#include "formats/failure.h"
#include "tools/tailpack/files/file_io.h"

namespace {

const OptionRule* findSpec(const std::vector<OptionRule>& rules, const std::string& name) {
    for (const OptionRule& rule : rules) {
        if (rule.name == name) return &rule;
    }
    return nullptr;
}

bool isOwnOption(const std::vector<OptionRule>& rules, const std::string& arg) {
    if (arg == "--" || arg == "--help" || arg == "-h") return true;
    if (arg.compare(0, 2, "--") != 0) return false;
    const size_t equals = arg.find('=');
    return findSpec(rules, arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2)) != nullptr;
}

// Whether the argument after an option that takes a value reads as an option
// of its own; single-dash arguments such as -Xmx64m or -1 are values.
bool looksLikeOption(const std::vector<OptionRule>& rules, const OptionRule& rule, const std::string& next) {
    if (isOwnOption(rules, next)) return true;
    return !rule.dashedValues && next.compare(0, 2, "--") == 0;
}

}  // namespace

OptionRule valueOption(const std::string& name, const std::string& valueName, const std::string& help) {
    return {name, true, false, false, valueName, help};
}

OptionRule listOption(const std::string& name, const std::string& valueName, const std::string& help) {
    return {name, true, true, false, valueName, help};
}

OptionRule flagOption(const std::string& name, const std::string& help) {
    return {name, false, false, false, "", help};
}

std::vector<OptionRule> groupRules(const std::vector<OptionGroup>& groups) {
    std::vector<OptionRule> rules;
    for (const OptionGroup& group : groups) rules.insert(rules.end(), group.rules.begin(), group.rules.end());
    return rules;
}

bool parseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& rules, ParsedArguments* parsed,
                    std::string* error) {
    *parsed = ParsedArguments{};
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            parsed->positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed->help = true;
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) return fail(error, "unknown option " + arg);
        size_t equals = arg.find('=');
        std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionRule* rule = findSpec(rules, name);
        if (rule == nullptr) return fail(error, "unknown option --" + name);
        if (!rule->repeatable && parsed->options.count(name) > 0) return fail(error, "--" + name + " given twice");
        std::string value;
        if (rule->takesValue) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                if (looksLikeOption(rules, *rule, args[i + 1])) {
                    return fail(error, "--" + name + " needs a value, and " + args[i + 1] + " is an option; write --" +
                                           name + "=" + args[i + 1] + " to give it as the value");
                }
                value = args[++i];
            } else {
                return fail(error, "--" + name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            return fail(error, "--" + name + " takes no value");
        }
        parsed->options[name].push_back(value);
    }
    return true;
}

std::vector<std::string> argumentFileLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool expandArgumentFiles(const std::vector<std::string>& args, std::vector<std::string>* expanded, std::string* error) {
    expanded->clear();
    for (const std::string& arg : args) {
        if (arg.size() < 2 || arg[0] != '@') {
            expanded->push_back(arg);
        } else if (arg[1] == '@') {
            expanded->push_back(arg.substr(1));
        } else {
            std::vector<unsigned char> bytes;
            std::string reason;
            if (!readFileBytes(arg.substr(1), &bytes, &reason)) {
                return fail(error, "cannot read the argument file " + arg + ": " + reason);
            }
            for (std::string& line : argumentFileLines(std::string(bytes.begin(), bytes.end()))) {
                expanded->push_back(std::move(line));
            }
        }
    }
    return true;
}

bool hasOption(const ParsedArguments& parsed, const std::string& name) { return parsed.options.count(name) > 0; }

std::string optionValue(const ParsedArguments& parsed, const std::string& name, const std::string& fallback) {
    auto found = parsed.options.find(name);
    return found == parsed.options.end() ? fallback : found->second.back();
}

std::vector<std::string> optionValues(const ParsedArguments& parsed, const std::string& name) {
    auto found = parsed.options.find(name);
    return found == parsed.options.end() ? std::vector<std::string>() : found->second;
}
