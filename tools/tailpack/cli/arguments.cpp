#include "tools/tailpack/cli/arguments.h"

#include <algorithm>
#include <set>

#include "formats/failure.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/file_io.h"

namespace {

const OptionRule* findRule(const std::vector<OptionRule>& rules, const std::string& name) {
    for (const OptionRule& rule : rules) {
        if (rule.name == name) return &rule;
    }
    return nullptr;
}

bool isOwnOption(const std::vector<OptionRule>& rules, const std::string& arg) {
    if (arg == "--" || arg == "--help" || arg == "-h") return true;
    if (arg.compare(0, 2, "--") != 0) return false;
    const size_t equals = arg.find('=');
    return findRule(rules, arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2)) != nullptr;
}

// Whether the argument after an option that takes a value reads as an option
// of its own; single-dash arguments such as -Xmx64m or -1 are values.
bool looksLikeOption(const std::vector<OptionRule>& rules, const OptionRule& rule, const std::string& next) {
    if (isOwnOption(rules, next)) return true;
    return !rule.dashedValues && next.compare(0, 2, "--") == 0;
}

// Levenshtein's distance: the fewest insertions, deletions and replacements
// that make one text the other.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string unknownOption(const std::vector<OptionRule>& rules, const std::string& name) {
    std::vector<std::string> names;
    for (const OptionRule& rule : rules) names.push_back(rule.name);
    const std::string nearest = nearestName(name, names);
    return "unknown option --" + name + (nearest.empty() ? "" : " (did you mean --" + nearest + "?)");
}

void store(const OptionRule& rule, const std::string& value) {
    if (rule.text != nullptr) *rule.text = value;
    if (rule.maybe != nullptr) *rule.maybe = value;
    if (rule.list != nullptr) rule.list->push_back(value);
    if (rule.flag != nullptr) *rule.flag = true;
}

}  // namespace

OptionRule textOption(const std::string& name, const std::string& valueName, std::string* field,
                      const std::string& help) {
    OptionRule rule{name, valueName, help};
    rule.text = field;
    return rule;
}

OptionRule maybeOption(const std::string& name, const std::string& valueName, std::optional<std::string>* field,
                       const std::string& help) {
    OptionRule rule{name, valueName, help};
    rule.maybe = field;
    return rule;
}

OptionRule listOption(const std::string& name, const std::string& valueName, std::vector<std::string>* field,
                      const std::string& help) {
    OptionRule rule{name, valueName, help};
    rule.list = field;
    return rule;
}

OptionRule flagOption(const std::string& name, bool* field, const std::string& help) {
    OptionRule rule{name, "", help};
    rule.flag = field;
    return rule;
}

OptionRule withDashedValues(OptionRule rule) {
    rule.dashedValues = true;
    return rule;
}

bool takesValue(const OptionRule& rule) { return rule.flag == nullptr; }

std::vector<OptionRule> groupRules(const std::vector<OptionGroup>& groups) {
    std::vector<OptionRule> rules;
    for (const OptionGroup& group : groups) rules.insert(rules.end(), group.rules.begin(), group.rules.end());
    return rules;
}

std::string nearestName(const std::string& given, const std::vector<std::string>& candidates) {
    // Ninja's rule for its tools: at most three edits, and fewer for a short
    // name, where three edits make any name another.
    const size_t allowed = std::min<size_t>(3, (given.size() + 2) / 3);
    std::string nearest;
    size_t best = allowed + 1;
    for (const std::string& candidate : candidates) {
        const size_t distance = editDistance(given, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

bool parseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& rules, ParsedArguments* parsed,
                    std::string* error) {
    *parsed = ParsedArguments{};
    std::set<std::string> given;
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
        const OptionRule* rule = findRule(rules, name);
        if (rule == nullptr) return fail(error, unknownOption(rules, name));
        if (rule->list == nullptr && !given.insert(name).second) return fail(error, "--" + name + " given twice");
        std::string value;
        if (takesValue(*rule)) {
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
        store(*rule, value);
    }
    return true;
}

std::vector<std::string> argumentFileLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string& line : textLines(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text)) {
        line = withoutCarriageReturn(std::move(line));
        if (!line.empty()) lines.push_back(std::move(line));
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

void splitFileAssociation(const std::string& value, const std::string& appName, std::string* extension,
                          std::string* description) {
    const size_t equals = value.find('=');
    *extension = value.substr(0, equals);
    if (!extension->empty() && (*extension)[0] == '.') extension->erase(0, 1);
    *description = equals == std::string::npos ? appName + " file (." + *extension + ")" : value.substr(equals + 1);
}
