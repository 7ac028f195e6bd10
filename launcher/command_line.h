// The classifier that fills the launch record from the command line.
#pragma once

#include <string>
#include <vector>

#include "jvm/launch_config.h"

// Splits a class-path value at `separator` (the target's: ";" on Windows,
// ":" on Linux, as java there reads it): without one the value is the one
// entry (even when empty); with separators, empty segments are dropped.
std::vector<std::string> splitClassPath(const std::string& value, char separator);

// Classifies arguments 1 .. argc-1 by the conventions of `config.target`: leading "-" options are JVM options until
// the main class, application arguments after it; "-cp", "-classpath" and
// "--class-path" take the next argument as the class path wherever they stand
// (a trailing one without a value is ignored), "--class-path=X" takes X. No
// argument's text is changed. `classPathSource`, when given, receives the
// argument the class path was taken from (the value, or the whole
// "--class-path=X"), and stays as it was when none gave one.
void classifyArguments(int argc, char** argv, LaunchConfig& config, const char** classPathSource = nullptr);
