// The bundle's start command and the start script that runs it. The command
// (JVM options, class path, main class) is the start file
// BrindleApps/StartArguments, which the launcher reads and puts before its
// own command-line arguments; its relative class-path entries resolve against
// the master folder, and <APPDIR> in a value stands for that folder. The
// script is one command that starts the launcher and passes its own arguments
// on: a shell script for the Linux launcher, a batch file for the Windows one.
#pragma once

#include <string>
#include <vector>

#include "runtime/start_arguments.h"

struct StartScriptPlan {
    bool windows = false;
    std::string launcher;                 // path under the master folder, "/" between components
    std::vector<std::string> jvmOptions;  // passed before the class path
    std::vector<std::string> classPath;   // paths under the master folder, "/" between components
    std::string mainClass;
    bool console = false;                // a command-line tool (bundle --console): no menu entry or shortcut by default
    std::vector<std::string> arguments;  // the application's fixed first arguments, before the caller's
};

// "run.bat" or "start.sh".
const char* startScriptName(bool windows);

// Whether the launcher would classify the start file's arguments as meant
// (every JVM option an option, the class path whole, the main class a class,
// each value on one line) and the script can name the launcher; false with
// the reason.
bool checkStartScriptPlan(const StartScriptPlan& plan, std::string* error);

// The start file's text: one argument a line, LF line ends.
std::string startArgumentsText(const StartScriptPlan& plan);

// The script's text: the launcher under the script's own folder with the
// script's arguments (CR LF line ends in the batch file).
std::string startScriptText(const StartScriptPlan& plan);
