#include "formats/pe/pe_version_block.h"

#include <cstdint>

#include "formats/byte_fields.h"
#include "text/utf16_text.h"

namespace {

void align(std::vector<unsigned char>* out) {
    while (out->size() % 4 != 0) out->push_back(0);
}

std::vector<unsigned char> wideZ(const std::string& text) {
    std::u16string wide;
    utf16FromUtf8(text, &wide);
    std::vector<unsigned char> out;
    for (char16_t unit : wide) appendLe16(out, unit);
    appendLe16(out, 0);
    return out;
}

// A node: its length, its value's length (in bytes for binary values, in
// UTF-16 units for text), its type (0 binary, 1 text), its key, the value and
// the children, each on a 32-bit boundary.
std::vector<unsigned char> node(const std::string& key, bool text, const std::vector<unsigned char>& value,
                                const std::vector<std::vector<unsigned char>>& children) {
    std::vector<unsigned char> out(6, 0);
    const std::vector<unsigned char> name = wideZ(key);
    out.insert(out.end(), name.begin(), name.end());
    align(&out);
    out.insert(out.end(), value.begin(), value.end());
    for (const std::vector<unsigned char>& child : children) {
        align(&out);
        out.insert(out.end(), child.begin(), child.end());
    }
    const size_t valueLength = text ? value.size() / 2 : value.size();
    out[0] = static_cast<unsigned char>(out.size());
    out[1] = static_cast<unsigned char>(out.size() >> 8);
    out[2] = static_cast<unsigned char>(valueLength);
    out[3] = static_cast<unsigned char>(valueLength >> 8);
    out[4] = text ? 1 : 0;
    return out;
}

}  // namespace

std::vector<unsigned char> versionResource(const std::string& version,
                                           const std::vector<std::pair<std::string, std::string>>& strings) {
    uint32_t numbers[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (uint32_t& number : numbers) {
        while (at < version.size() && version[at] >= '0' && version[at] <= '9') {
            number = number * 10 + static_cast<uint32_t>(version[at++] - '0');
        }
        if (at < version.size() && version[at] == '.') ++at;
    }
    std::vector<unsigned char> fixed;
    appendLe32(fixed, 0xFEEF04BD);             // the signature
    appendLe32(fixed, 0x00010000);             // the structure's version
    for (int twice = 0; twice < 2; ++twice) {  // the file's version, then the product's
        appendLe32(fixed, (numbers[0] << 16) | numbers[1]);
        appendLe32(fixed, (numbers[2] << 16) | numbers[3]);
    }
    appendLe32(fixed, 0x3F);     // the flags that mean something
    appendLe32(fixed, 0);        // none set
    appendLe32(fixed, 0x40004);  // Windows NT, 32-bit interfaces
    appendLe32(fixed, 1);        // an application
    appendLe32(fixed, 0);
    appendLe32(fixed, 0);  // no date
    appendLe32(fixed, 0);
    std::vector<std::vector<unsigned char>> table;
    for (const auto& string : strings) table.push_back(node(string.first, true, wideZ(string.second), {}));
    std::vector<unsigned char> translation;
    appendLe16(translation, 0x0409);  // U.S. English
    appendLe16(translation, 1200);    // UTF-16
    return node("VS_VERSION_INFO", false, fixed,
                {node("StringFileInfo", true, {}, {node("040904B0", true, {}, table)}),
                 node("VarFileInfo", true, {}, {node("Translation", false, translation, {})})});
}
