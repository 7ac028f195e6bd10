#include "platform/modified_utf8.h"

#include <cstddef>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The range the second byte of a sequence led by `lead` must lie in; it is
// narrower than 80..BF where a wider one would allow an overlong form, an
// encoded surrogate or a value beyond U+10FFFF.
void secondByteRange(unsigned char lead, unsigned char* low, unsigned char* high) {
    *low = 0x80;
    *high = 0xBF;
    if (lead == 0xE0) *low = 0xA0;
    if (lead == 0xED) *high = 0x9F;
    if (lead == 0xF0) *low = 0x90;
    if (lead == 0xF4) *high = 0x8F;
}

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes the character at `at`, advancing past it; an ill-formed part is
// taken as a whole (its longest prefix of a well-formed sequence, at least one
// byte) and gives U+FFFD.
char32_t decodeNext(const std::string& text, size_t* at) {
    const auto lead = static_cast<unsigned char>(text[*at]);
    const size_t length = sequenceLength(lead);
    ++*at;
    if (length == 1) return lead;
    if (length == 0) return kReplacement;
    char32_t value = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        if (*at >= text.size()) return kReplacement;
        const auto byte = static_cast<unsigned char>(text[*at]);
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (i == 1) secondByteRange(lead, &low, &high);
        if (byte < low || byte > high || !isContinuation(byte)) return kReplacement;
        value = (value << 6) | (byte & 0x3F);
        ++*at;
    }
    return value;
}

void appendUnit(std::string* out, char32_t unit) {
    if (unit >= 0x01 && unit <= 0x7F) {
        out->push_back(static_cast<char>(unit));
    } else if (unit <= 0x7FF) {
        out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

}  // namespace

std::string modifiedUtf8FromUtf8(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t value = decodeNext(utf8, &at);
        if (value > 0xFFFF) {
            value -= 0x10000;
            appendUnit(&out, 0xD800 + (value >> 10));
            appendUnit(&out, 0xDC00 + (value & 0x3FF));
        } else {
            appendUnit(&out, value);
        }
    }
    return out;
}
