// The bundle's start script: runs the launcher with the JVM options, the
// class path and the main class, and passes its own arguments on to the
// application. A shell script for the Linux launcher, a batch file for the
// Windows one; every path in it is taken relative to the script's folder.
#pragma once

#include <string>
#include <vector>

struct StartScriptPlan {
    bool windows = false;
    std::string launcher;                 // path under the master folder, "/" between components
    std::vector<std::string> jvmOptions;  // passed before the class path
    std::vector<std::string> classPath;   // paths under the master folder, "/" between components
    std::string mainClass;
};

// "run.bat" or "start.sh".
const char* startScriptName(bool windows);

// Whether the launcher would classify the script's command line as meant:
// every JVM option an option, the class path whole, the main class a class.
// False with the reason.
bool checkStartScriptPlan(const StartScriptPlan& plan, std::string* error);

// The script's text (CR LF line ends in the batch file).
std::string startScriptText(const StartScriptPlan& plan);
