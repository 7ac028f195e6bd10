#include "tools/tailpack/wrapper/wrapper_values.h"

#include "formats/failure.h"
#include "tail/tail_marker.h"

std::string fieldOptionName(size_t field) {
    std::string name;
    for (const char* c = kTailFields[field].name; *c != '\0'; ++c) {
        char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
        name.push_back(lower == ' ' ? '-' : lower);
    }
    return name;
}

size_t longestFieldValue(size_t field) { return kTailFields[field].capacity - 2; }

bool checkFieldValue(size_t field, const std::string& value, std::string* error) {
    const std::string label = std::string(kTailFields[field].name) + " (--" + fieldOptionName(field) + ")";
    if (value.find('\0') != std::string::npos) {
        return fail(error, label + " holds a NUL byte, which would end the value early and shift the later fields");
    }
    if (value.size() > longestFieldValue(field)) {
        return fail(error, label + " is " + std::to_string(value.size()) + " bytes long; its limit is " +
                               std::to_string(longestFieldValue(field)) + " bytes (capacity " +
                               std::to_string(kTailFields[field].capacity) + " with the terminator)");
    }
    return true;
}

bool checkExtraStrings(const std::vector<std::string>& extras, std::string* error) {
    for (size_t i = 0; i < extras.size(); ++i) {
        if (extras[i].find('\0') != std::string::npos) {
            return fail(error,
                        "extra string " + std::to_string(i + 1) + " holds a NUL byte, which would split it in two");
        }
    }
    if (!extras.empty() && extras.back().empty()) {
        return fail(error, "the last extra string is empty; it could not be told from the zero padding after a tail");
    }
    return true;
}

std::vector<size_t> nonAsciiFields(const TailRecord& record) {
    std::vector<size_t> fields;
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        for (unsigned char c : record.values[i]) {
            if (c >= 0x80) {
                fields.push_back(i);
                break;
            }
        }
    }
    return fields;
}

std::vector<unsigned char> buildTailBytes(const TailRecord& record, const std::vector<std::string>& extras) {
    std::vector<unsigned char> tail = buildTailMarker();
    auto append = [&tail](const std::string& value) {
        tail.insert(tail.end(), value.begin(), value.end());
        tail.push_back(0);
    };
    for (const std::string& value : record.values) append(value);
    for (const std::string& value : extras) append(value);
    return tail;
}
