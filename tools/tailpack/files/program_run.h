// A program run to its successful end, and the one line that says why a run
// that did not end so failed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/tool_system.h"

// "PROGRAM failed with exit code N" or "PROGRAM was ended by signal N", with
// ": SAID" after it unless `said` is empty.
std::string programFailure(const std::string& program, const ProgramResult& result, const std::string& said);

// The first line with more than blanks of what the program wrote to standard
// error, else to standard output, trimmed; empty when it wrote none.
std::string firstLineSaid(const ProgramResult& result);

// The last line of standard error, or of standard output when it wrote
// nothing to standard error, without the line breaks at its end.
std::string lastLineSaid(const ProgramResult& result);

// The text as one word for a shell: in single quotes, each quote closed,
// escaped and opened again.
std::string shellQuoted(const std::string& text);

// How a run is told and what it shows.
struct ProgramRun {
    std::string name;     // the program in the failure's line
    const char* package;  // where scripts/setup gets it from, for a program that cannot start; may be null
    std::string (*said)(const ProgramResult& result);  // the line of its output that tells why it failed
    std::function<void(const std::string&)> onLine;    // each line of its standard output as it comes; may be empty
};

// Runs the program (without a shell, see tool_system.h) and waits for its
// end, which is a point where an interruption ends the tool (see
// temporary_output.h). False with a one-line reason when it cannot start or
// ends otherwise than with exit code 0.
bool runToSuccess(const ProgramRun& run, const std::vector<std::string>& args, ProgramResult* result,
                  std::string* error);
