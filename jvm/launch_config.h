// The process-wide launch record: what the command line asked for and where the
// runtime lies. The primary thread fills it; the Java launch only reads it.
#pragma once

#include <string>
#include <vector>

#include "target/target_conventions.h"

struct LaunchConfig {
    const char* mainClass = nullptr;        // the argument's own text; nullptr when none was given
    std::vector<const char*> jvmOptions;    // options before the main class, in order
    std::vector<std::string> classPath;     // entries of the last class-path option
    std::vector<const char*> appArguments;  // everything after the main class, in order
    std::string runtimeFolder;              // folder of the Java runtime to launch
    // The conventions the launch follows: the built system's, another's in tests.
    const TargetConventions* target = &builtTarget();
};
