#include "tools/tailpack/wrapper/wrapper_view.h"

#include <cstdio>

#include "tail/tail_marker.h"
#include "text/utf16_text.h"

namespace {

// The strings after the ten fields: each up to its terminator, the last one
// possibly cut by the end; trailing empty strings are the zero padding.
void readExtras(const unsigned char* data, size_t size, TailView* view) {
    std::vector<std::string> strings;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            strings.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
            start = i + 1;
        }
    }
    if (start < size) strings.emplace_back(reinterpret_cast<const char*>(data + start), size - start);
    size_t zeroTail = 0;
    while (zeroTail < size && data[size - 1 - zeroTail] == 0) ++zeroTail;
    while (!strings.empty() && strings.back().empty()) strings.pop_back();
    // The last kept string's terminator, when it has one, is not padding.
    view->padding = strings.empty() || zeroTail == 0 ? zeroTail : zeroTail - 1;
    view->extras = std::move(strings);
}

std::string hexByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

std::string printable(const std::string& value) {
    std::string out;
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) {
            out += hexByte(c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The value as a JSON string of its UTF-8 text, or null when its bytes are
// not UTF-8: read any other way they would turn into other characters.
std::string jsonString(const std::string& value) {
    std::u16string ignored;
    if (!utf16FromUtf8(value, &ignored)) return "null";
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            char text[8];
            std::snprintf(text, sizeof text, "\\u%04x", c);
            out += text;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

// The value's bytes as lower-case hex digits, in a JSON string.
std::string jsonHex(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x", c);
        out += text;
    }
    return out + "\"";
}

// `"name": value` for each field, with `format` giving the value.
std::string jsonFields(const TailView& view, std::string (*format)(const std::string&)) {
    std::string out = "{";
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        if (i > 0) out += ", ";
        out += jsonString(kTailFields[i].name) + ": " + format(view.record.values[i]);
    }
    return out + "}";
}

std::string jsonList(const std::vector<std::string>& values, std::string (*format)(const std::string&)) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += format(values[i]);
    }
    return out + "]";
}

std::string warningText(const TooLongField& entry) {
    return std::string(kTailFields[entry.field].name) + " reaches " + std::to_string(entry.readBytes) +
           " bytes of its " + std::to_string(kTailFields[entry.field].capacity) +
           "-byte capacity: the launcher prints its too-long warning and reads the rest as the next field";
}

}  // namespace

TailView viewTail(const std::vector<unsigned char>& file) {
    TailView view;
    const InputLayout layout = analyzeInput(file, buildTailMarker());
    view.kind = layout.kind;
    view.signedImage = layout.certificate.present;
    if (!layout.hasTail) return view;
    view.found = true;
    view.offset = layout.tailOffset;

    ByteSource source = byteSourceFromMemory(file.data(), file.size());
    TailParse parse = parseWrapperTail(source, buildTailMarker());
    view.record = parse.record;
    // The reader stops with its warning exactly when a value reaches capacity - 1 bytes.
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        if (view.record.values[i].size() == kTailFields[i].capacity - 1) {
            view.tooLong.push_back({i, view.record.values[i].size()});
        }
    }

    const uint64_t position = static_cast<uint64_t>(source.data - file.data());
    uint64_t end = layout.tailOffset < layout.contentEnd ? layout.contentEnd : file.size();
    if (position < end) readExtras(file.data() + position, static_cast<size_t>(end - position), &view);
    return view;
}

std::string formatTailText(const TailView& view) {
    std::string out = "Wrapper tail at offset " + std::to_string(view.offset) + "\n";
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        out += std::string(kTailFields[i].name) + " = " + printable(view.record.values[i]) + "\n";
    }
    for (size_t i = 0; i < view.extras.size(); ++i) {
        out += "Extra " + std::to_string(i + 1) + " = " + printable(view.extras[i]) + "\n";
    }
    for (const TooLongField& entry : view.tooLong) out += "Warning: " + warningText(entry) + "\n";
    return out;
}

std::string formatTailJson(const TailView& view) {
    std::string out = "{\"offset\": " + std::to_string(view.offset) + ", \"kind\": \"" + kindKey(view.kind) +
                      "\", \"signed\": " + (view.signedImage ? "true" : "false");
    out += ", \"fields\": " + jsonFields(view, jsonString) + ", \"fields_hex\": " + jsonFields(view, jsonHex);
    out += ", \"extra\": " + jsonList(view.extras, jsonString) + ", \"extra_hex\": " + jsonList(view.extras, jsonHex);
    std::vector<std::string> warnings;
    for (const TooLongField& entry : view.tooLong) warnings.push_back(warningText(entry));
    out += ", \"padding\": " + std::to_string(view.padding) + ", \"warnings\": " + jsonList(warnings, jsonString);
    return out + "}\n";
}
