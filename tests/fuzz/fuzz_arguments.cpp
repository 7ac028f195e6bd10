// Argument classification and class-path splitting on arbitrary command
// lines: the input's zero bytes separate the arguments (the first is argument
// 0). The record must hold the arguments' own texts, in order, exactly where
// the classification rules put them, and no argument may change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "tests/support/fuzz_support.h"

namespace {

std::vector<std::string> referenceSplit(const std::string& value) {
    if (value.find(';') == std::string::npos) return {value};
    std::vector<std::string> entries;
    std::string segment;
    for (char c : value + ";") {
        if (c != ';') {
            segment.push_back(c);
        } else {
            if (!segment.empty()) entries.push_back(segment);
            segment.clear();
        }
    }
    return entries;
}

void checkSplit(const std::string& value) {
    std::vector<std::string> entries = splitClassPath(value, ';');
    fuzzCheck(entries == referenceSplit(value), "class-path entries differ", value);
    if (value.find(';') != std::string::npos) {
        for (const auto& entry : entries) {
            fuzzCheck(!entry.empty() && entry.find(';') == std::string::npos, "entry empty or with a semicolon");
        }
    }
}

// The spellings whose value is the next argument.
bool isClassPathOption(const char* text) {
    const std::string option = text;
    return option == "-cp" || option == "-classpath" || option == "--class-path";
}

// "--class-path=" and its value in one argument.
bool isClassPathWithValue(const char* text) { return std::string(text).rfind("--class-path=", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments = splitAtZeros(data, size);
    const std::vector<std::string> before = arguments;
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());

    // The reference splits at ";", the Windows launcher's separator.
    LaunchConfig config;
    config.target = &windowsConventions();
    classifyArguments(argc, argv.data(), config);

    // The rules, walked once more by hand.
    const char* mainClass = nullptr;
    std::vector<const char*> jvmOptions, appArguments;
    std::vector<std::string> classPath;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-' && isClassPathOption(argument)) {
            if (i + 1 < argc) classPath = referenceSplit(argv[++i]);
        } else if (isClassPathWithValue(argument)) {
            classPath = referenceSplit(argument + 13);
        } else if (mainClass == nullptr && argument[0] != '-') {
            mainClass = argument;
        } else if (mainClass == nullptr) {
            jvmOptions.push_back(argument);
        } else {
            appArguments.push_back(argument);
        }
    }
    fuzzCheck(config.mainClass == mainClass, "main class is not the argument's own text");
    fuzzCheck(config.jvmOptions == jvmOptions, "JVM options differ");
    fuzzCheck(config.appArguments == appArguments, "application arguments differ");
    fuzzCheck(config.classPath == classPath, "class path differs");
    fuzzCheck(arguments == before, "an argument's text changed");

    for (const auto& argument : arguments) checkSplit(argument);
    return 0;
}
