#include "tools/tailpack/cli/help_text.h"

#include <vector>

namespace {

// The column where an option's help starts.
constexpr size_t kOptionColumn = 30;

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        found.push_back(text.substr(start, end - start));
        at = end;
    }
    return found;
}

}  // namespace

std::string helpEntry(const std::string& head, const std::string& text, size_t column) {
    std::string out = "  " + head;
    size_t lineStart = 0;
    if (out.size() + 2 > column) {
        out += "\n";
        lineStart = out.size();
    }
    out.resize(lineStart + column, ' ');
    size_t lineLength = column;
    bool lineHoldsWords = false;
    for (const std::string& word : words(text)) {
        if (lineHoldsWords && lineLength + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(column, ' ');
            lineLength = column;
            lineHoldsWords = false;
        }
        if (lineHoldsWords) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        lineHoldsWords = true;
    }
    return out + "\n";
}

std::string optionGroupText(const OptionGroup& group) {
    std::string text = group.heading.empty() ? "" : group.heading + "\n";
    for (const OptionRule& rule : group.rules) {
        const std::string head = "--" + rule.name + (rule.valueName.empty() ? "" : " " + rule.valueName);
        text += helpEntry(head, rule.help, kOptionColumn);
    }
    return text + group.note;
}
