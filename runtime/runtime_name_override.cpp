#include "runtime/runtime_name_override.h"

#include <cstdio>

#include "diag/log.h"
#include "diag/paths.h"
#include "platform/platform.h"
#include "tail/read_string.h"

namespace {
const char* const kDefaultRuntimeName = "";
}

bool meansDefaultRuntimeName(const std::string& content) { return content == "-"; }

std::string readRuntimeNameOverride(const std::string& masterFolder) {
    PathStyle style = platform().pathStyle;
    std::string settingsFolder = buildPath(masterFolder, kSettingsFolderName, style);
    std::string overrideFile = buildPath(settingsFolder, kOverrideFileName, style);
    FILE* file = platform().openFile(overrideFile.c_str(), true);
    if (file == nullptr) {
        logMessage("No JRE name override!\n");
        return kDefaultRuntimeName;
    }
    ByteSource source = byteSourceFromFile(file);
    ReadStringResult content = readString(source, kOverrideReadCapacity);
    if (content.tooLong) printStringTooLong(content, kOverrideReadCapacity);
    std::fclose(file);
    if (meansDefaultRuntimeName(content.value)) {
        logMessage("Ignoring JRE name -, using %s\n", kDefaultRuntimeName);
        return kDefaultRuntimeName;
    }
    logMessage("JRE name overridden to %s\n", content.value.c_str());
    return content.value;
}
