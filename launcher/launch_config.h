// The process-wide launch record and the classifier that fills it from the
// command line.
#pragma once

#include <string>
#include <vector>

struct LaunchConfig {
    const char* mainClass = nullptr;        // the argument's own text; nullptr when none was given
    std::vector<const char*> jvmOptions;    // options before the main class, in order
    std::vector<std::string> classPath;     // entries of the last class-path option
    std::vector<const char*> appArguments;  // everything after the main class, in order
    std::string runtimeFolder;              // folder of the Java runtime to launch
};

// Splits a class-path value at ";": without a semicolon the value is the one
// entry (even when empty); with semicolons, empty segments are dropped.
std::vector<std::string> splitClassPath(const std::string& value);

// Classifies arguments 1 .. argc-1: leading "-" options are JVM options until
// the main class, application arguments after it; "-cp"/"-classpath" take the
// next argument as the class path wherever they stand (a trailing one without
// a value is ignored). No argument's text is changed.
void parseArguments(int argc, char** argv, LaunchConfig& config);
