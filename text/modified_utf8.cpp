#include "text/modified_utf8.h"

#include <cstddef>

#include "text/utf16_text.h"
#include "text/utf8_sequence.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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
        const Utf8Sequence sequence = utf8SequenceAt(utf8, at);
        at += sequence.length;
        char32_t value = sequence.wellFormed ? sequence.value : kReplacement;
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

std::string utf8FromModifiedUtf8(const std::string& modified) {
    std::u16string units;
    units.reserve(modified.size());
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(modified[i]); };
    const auto continues = [&](size_t i) { return i < modified.size() && (byteAt(i) & 0xC0) == 0x80; };
    size_t at = 0;
    while (at < modified.size()) {
        const unsigned lead = byteAt(at);
        if (lead < 0x80) {
            units.push_back(static_cast<char16_t>(lead));
            at += 1;
        } else if ((lead & 0xE0) == 0xC0 && continues(at + 1)) {
            units.push_back(static_cast<char16_t>(((lead & 0x1F) << 6) | (byteAt(at + 1) & 0x3F)));
            at += 2;
        } else if ((lead & 0xF0) == 0xE0 && continues(at + 1) && continues(at + 2)) {
            units.push_back(static_cast<char16_t>(((lead & 0x0F) << 12) | ((byteAt(at + 1) & 0x3F) << 6) |
                                                  (byteAt(at + 2) & 0x3F)));
            at += 3;
        } else {
            units.push_back(static_cast<char16_t>(kReplacement));
            at += 1;
        }
    }
    // Unpaired surrogates become U+FFFD there.
    return utf8FromUtf16(units);
}
