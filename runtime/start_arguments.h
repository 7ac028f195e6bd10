// The application's start command, kept beside the launcher in the settings
// folder: JVM options, class path and main class, one argument a line, so
// that a bare start (a double-click, a file association, a shortcut without
// arguments) runs the application as its scripts do.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "diag/launch_outcome.h"
#include "target/target_conventions.h"

// Stands for the master folder in the start file's JVM options and class path
// (the launcher replaces it; tailpack bundle writes it).
constexpr const char* kMasterFolderToken = "<APPDIR>";

constexpr const char* kStartArgumentsFileName = "StartArguments";

// The longest line the launcher takes: the longest command line Windows
// passes to a program (32,767 UTF-16 units) can hold no longer argument.
constexpr size_t kStartArgumentLineLimit = 32767;
// The largest file the launcher reads.
constexpr size_t kStartArgumentsFileLimit = 1024 * 1024;

// What a start file's bytes hold, line by line.
enum class StartLinesProblem {
    none,
    notUtf8,       // a line holds bytes that are not UTF-8
    nulByte,       // a line holds a zero byte
    lineTooLong,   // a line is longer than kStartArgumentLineLimit bytes
    fileTooLarge,  // the file is larger than kStartArgumentsFileLimit bytes
};

struct StartLines {
    std::vector<std::string> arguments;  // in file order; empty when there is a problem
    StartLinesProblem problem = StartLinesProblem::none;
    size_t problemLine = 0;  // the 1-based line of the problem
};

// The arguments of a start file's bytes: lines end at LF (a CR before it is
// dropped), empty lines are skipped, a UTF-8 byte order mark at the start is
// skipped; each line is taken as it is.
StartLines startArgumentLines(const std::string& bytes);

// The start file's path under the master folder.
std::string startArgumentsPath(const std::string& masterFolder, PathStyle style);

// Reads the start file under `masterFolder` into `arguments`. Without the file
// nothing is logged, `arguments` stays empty and the result is carryOn; with
// it, the line that names the file and one line per argument. A file that
// cannot be read, or a problem above: its one line and startArgumentsUnusable.
LaunchOutcome readStartArguments(const std::string& masterFolder, const TargetConventions& target,
                                 std::vector<std::string>* arguments, bool* present);
