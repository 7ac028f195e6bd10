#include "launcher/command_line.h"

#include <cstring>

namespace {

// The java command's long spelling with its value in the same argument.
const char kClassPathEquals[] = "--class-path=";

// The spellings whose value is the next argument (whole-text, case-sensitive).
bool takesClassPathValue(const char* argument) {
    return std::strcmp(argument, "-cp") == 0 || std::strcmp(argument, "-classpath") == 0 ||
           std::strcmp(argument, "--class-path") == 0;
}

}  // namespace

std::vector<std::string> splitClassPath(const std::string& value, char separator) {
    std::vector<std::string> entries;
    if (value.find(separator) == std::string::npos) {
        entries.push_back(value);
        return entries;
    }
    size_t start = 0;
    for (;;) {
        size_t end = value.find(separator, start);
        size_t stop = end == std::string::npos ? value.size() : end;
        if (stop > start) entries.push_back(value.substr(start, stop - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

void classifyArguments(int argc, char** argv, LaunchConfig& config, const char** classPathSource) {
    const char separator = config.target->commandLineClassPathSeparator;
    bool mainClassSeen = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (argument[0] == '-') {
            if (takesClassPathValue(argument)) {
                if (index + 1 < argc) {
                    config.classPath = splitClassPath(argv[++index], separator);
                    if (classPathSource != nullptr) *classPathSource = argv[index];
                }
            } else if (std::strncmp(argument, kClassPathEquals, sizeof kClassPathEquals - 1) == 0) {
                config.classPath = splitClassPath(argument + sizeof kClassPathEquals - 1, separator);
                if (classPathSource != nullptr) *classPathSource = argument;
            } else if (!mainClassSeen) {
                config.jvmOptions.push_back(argument);
            } else {
                config.appArguments.push_back(argument);
            }
        } else if (!mainClassSeen) {
            config.mainClass = argument;
            mainClassSeen = true;
        } else {
            config.appArguments.push_back(argument);
        }
    }
}
