#include "tools/tailpack/msi/wixl_text.h"

std::string wixlText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '$' && (i + 1 == text.size() || text[i + 1] != '$')) out.push_back('$');
    }
    return out;
}

bool hasWixlVariable(const std::string& text) { return text.find("$(") != std::string::npos; }
