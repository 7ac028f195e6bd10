#include "tools/tailpack/tail_view.h"

#include <cstdio>

#include "tail/tail_marker.h"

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

std::string jsonString(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            char text[8];
            std::snprintf(text, sizeof text, "\\u%04x", c);
            out += text;
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // U+0080..U+00FF in UTF-8.
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out + "\"";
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
                      "\", \"signed\": " + (view.signedImage ? "true" : "false") + ", \"fields\": {";
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        if (i > 0) out += ", ";
        out += jsonString(kTailFields[i].name) + ": " + jsonString(view.record.values[i]);
    }
    out += "}, \"extra\": [";
    for (size_t i = 0; i < view.extras.size(); ++i) {
        if (i > 0) out += ", ";
        out += jsonString(view.extras[i]);
    }
    out += "], \"padding\": " + std::to_string(view.padding) + ", \"warnings\": [";
    for (size_t i = 0; i < view.tooLong.size(); ++i) {
        if (i > 0) out += ", ";
        out += jsonString(warningText(view.tooLong[i]));
    }
    return out + "]}\n";
}
