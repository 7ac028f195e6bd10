#include "tools/tailpack/msi/xml_text.h"

std::string xmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string wixlText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '$' && (i + 1 == text.size() || text[i + 1] != '$')) out.push_back('$');
    }
    return out;
}

bool hasWixlVariable(const std::string& text) { return text.find("$(") != std::string::npos; }
