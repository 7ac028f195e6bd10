// The conversion of the command line's UTF-8 into Java's modified UTF-8, over
// any bytes: the result must be well-formed modified UTF-8 (no zero byte, no
// four-byte form, surrogates only in pairs), and it must give back the input's
// characters exactly when the input is UTF-8, as Unicode's table of well-formed
// sequences defines it; anything else holds a U+FFFD that the input lacked
// where the conversion replaced a part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz_support.h"
#include "text/modified_utf8.h"

namespace {

// Well-formed UTF-8 by the table of byte ranges (Unicode, table 3-7), into code points.
bool referenceDecode(const std::string& text, std::vector<char32_t>* out) {
    struct Row {
        unsigned char lead0, lead1, second0, second1;
        int length;
    };
    const Row rows[] = {
        {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const Row* row = nullptr;
        for (const Row& r : rows) {
            if (lead >= r.lead0 && lead <= r.lead1) row = &r;
        }
        if (row == nullptr || i + row->length > text.size()) return false;
        char32_t value = row->length == 1 ? lead : lead & (0x7F >> row->length);
        for (int k = 1; k < row->length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            const bool inRange = k == 1 ? byte >= row->second0 && byte <= row->second1 : byte >= 0x80 && byte <= 0xBF;
            if (!inRange) return false;
            value = (value << 6) | (byte & 0x3F);
        }
        out->push_back(value);
        i += row->length;
    }
    return true;
}

// Modified UTF-8 into code points, pairs joined; a failure names the fault.
const char* modifiedDecode(const std::string& text, std::vector<char32_t>* out) {
    std::vector<char32_t> units;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) return "a zero byte";
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0) return "a byte that leads no modified UTF-8 form";
        if (i + length > text.size()) return "a cut sequence";
        char32_t value = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return "a missing continuation byte";
            value = (value << 6) | (text[i + k] & 0x3F);
        }
        if ((length == 2 && value != 0 && value < 0x80) || (length == 3 && value < 0x800)) return "an overlong form";
        units.push_back(value);
        i += length;
    }
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return "a lone high surrogate";
            out->push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return "a lone low surrogate";
        } else {
            out->push_back(unit);
        }
    }
    return nullptr;
}

size_t replacements(const std::vector<char32_t>& points) {
    size_t count = 0;
    for (char32_t point : points) count += point == 0xFFFD;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string output = modifiedUtf8FromUtf8(input);
    std::vector<char32_t> got;
    const char* fault = modifiedDecode(output, &got);
    fuzzCheck(fault == nullptr, "the result is not modified UTF-8", fault != nullptr ? fault : "");
    std::vector<char32_t> expected;
    if (referenceDecode(input, &expected)) {
        fuzzCheck(got == expected, "well-formed input changed its characters");
        // What the VM hands back of it is the same text again.
        fuzzCheck(utf8FromModifiedUtf8(output) == input, "the way back changed well-formed text");
    } else {
        fuzzCheck(replacements(got) > 0, "ill-formed input without a replacement");
    }
    // Each character, a replacement too, stands for at least one input byte.
    fuzzCheck(got.size() <= input.size(), "more characters than input bytes");
    return 0;
}
