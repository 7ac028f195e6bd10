#include "text/text_lines.h"

std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string withoutCarriageReturn(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t from = text.find_first_not_of(blanks);
    if (from == std::string::npos) return std::string();
    return text.substr(from, text.find_last_not_of(blanks) - from + 1);
}

std::string withDoubled(const std::string& text, char c) {
    std::string out;
    for (char each : text) {
        out.push_back(each);
        if (each == c) out.push_back(c);
    }
    return out;
}
