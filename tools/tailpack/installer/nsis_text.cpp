#include "tools/tailpack/installer/nsis_text.h"

#include <cstdio>

namespace {

std::string codePoint(unsigned char c) {
    char text[16];
    std::snprintf(text, sizeof text, "${U+%02X}", c);
    return text;
}

// The escapes both kinds of string share, or false for a character that
// stands for itself.
bool commonEscape(const std::string& text, size_t i, std::string* out) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool afterDollar = i > 0 && text[i - 1] == '$';
    if (c == '\n') {
        *out += "$\\n";
    } else if (c == '\r') {
        *out += "$\\r";
    } else if (c == '\t') {
        *out += "$\\t";
    } else if (c < 0x20 || c == 0x7F || (afterDollar && (c == '{' || c == '%'))) {
        *out += codePoint(c);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string nsisText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool afterDollar = i > 0 && text[i - 1] == '$';
        if (c == '$') {
            out += "$$";
        } else if (c == '"') {
            out += "$\\\"";
        } else if (c == '\\' && afterDollar) {
            out += std::string("$") + kNothingVariable + "\\";
        } else if (!commonEscape(text, i, &out)) {
            out.push_back(c);
        }
    }
    return out;
}

std::string nsisQuoted(const std::string& text) { return "\"" + nsisText(text) + "\""; }
