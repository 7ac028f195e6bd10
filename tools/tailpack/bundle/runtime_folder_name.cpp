#include "tools/tailpack/bundle/runtime_folder_name.h"

#include <cstdint>
#include <cstring>

#include "formats/failure.h"
#include "runtime/pick_folder.h"
#include "target/target_conventions.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/entry_name.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `key` ("KEY=") in a release file, its opening quote dropped; false when it has none.
bool releaseValue(const std::string& releaseText, const char* key, std::string* value) {
    for (const std::string& line : textLines(releaseText)) {
        if (line.compare(0, std::strlen(key), key) != 0) continue;
        *value = line.substr(std::strlen(key));
        if (!value->empty() && (*value)[0] == '"') value->erase(0, 1);
        return true;
    }
    return false;
}

}  // namespace

std::string runtimeFolderName(const RuntimeFolderParts& parts) {
    return parts.prefix + "-" + parts.runtimeName + "-" + parts.version + "-" + parts.rest;
}

bool checkRuntimeFolderParts(const RuntimeFolderParts& parts, bool windowsNames, std::string* error) {
    if (parts.prefix.find('-') != std::string::npos) {
        return fail(error, "the runtime folder prefix may not hold a dash");
    }
    if (parts.runtimeName.find('-') != std::string::npos) return fail(error, "the runtime name may not hold a dash");
    // The launcher keeps no more of its override file than this.
    const size_t limit = runtimeNameLimit(windowsNames ? windowsConventions() : linuxConventions());
    if (parts.runtimeName.size() > limit) {
        return fail(error, "the runtime name is " + std::to_string(parts.runtimeName.size()) +
                               " bytes long; its limit is " + std::to_string(limit));
    }
    // The override file is read as text on Windows: CR LF and 1A would not survive.
    if (hasControlByte(parts.runtimeName)) return fail(error, "the runtime name holds a control character");
    if (parts.version.empty() || parts.version.size() > 10) {
        return fail(error, "the runtime version must be 1 to 10 digits");
    }
    for (char c : parts.version) {
        if (!isDigit(c)) return fail(error, "the runtime version \"" + parts.version + "\" is not a decimal number");
    }
    if (std::stoull(parts.version) > INT32_MAX) return fail(error, "the runtime version is larger than 2147483647");

    const std::string name = runtimeFolderName(parts);
    if (!checkEntryName(name, windowsNames, "the runtime folder name", error)) return false;
    if (name.size() >= 7 && name.compare(name.size() - 7, 7, ".plugin") == 0) {
        return fail(error,
                    "the runtime folder name \"" + name + "\" ends in \".plugin\", which the launcher never selects");
    }
    // Ask the launcher's own selection rules whether it would take this folder.
    if (!matchesRuntimeName(name, parts.runtimeName) ||
        folderVersion(name) != static_cast<int32_t>(std::stoul(parts.version))) {
        return fail(error, "the launcher would not select a runtime folder named \"" + name +
                               "\" for the runtime name \"" + parts.runtimeName + "\"");
    }
    return true;
}

std::vector<std::string> modulesFromRelease(const std::string& releaseText) {
    std::string value;
    std::vector<std::string> modules;
    if (!releaseValue(releaseText, "MODULES=", &value)) return modules;
    std::string name;
    for (const char c : value + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '"') {
            if (!name.empty()) modules.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return modules;
}

bool versionFromRelease(const std::string& releaseText, std::string* version) {
    std::string value;
    if (!releaseValue(releaseText, "JAVA_VERSION=", &value)) return false;
    // Versions before 9 were written 1.N.
    if (value.compare(0, 2, "1.") == 0) value.erase(0, 2);
    size_t digits = 0;
    while (digits < value.size() && isDigit(value[digits])) ++digits;
    if (digits == 0 || digits > 9) return false;
    *version = value.substr(0, digits);
    return true;
}
