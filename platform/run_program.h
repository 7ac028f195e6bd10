// Running another program from the packaging tool: an argument vector, no
// shell, so no argument is ever read as shell syntax.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;  // false with `error` when it could not start or did not end by itself
    int exitCode = -1;
    std::string error;
};

// Runs argv[0] (looked up on PATH when it holds no "/") with argv[1...] and
// waits for it. Its standard output goes to this process's standard error, so
// that a tool's own output stays its own; standard input is /dev/null.
ProgramRun runProgram(const std::vector<std::string>& argv);
