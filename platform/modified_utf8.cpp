#include "platform/modified_utf8.h"

std::string encodeModifiedUtf8(const std::u16string& units) {
    std::string out;
    out.reserve(units.size() * 3);
    for (char16_t unit : units) {
        unsigned value = unit;
        if (value >= 0x01 && value <= 0x7F) {
            out.push_back(static_cast<char>(value));
        } else if (value <= 0x7FF) {
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (value >> 12)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return out;
}
