// Where the launcher writes its log, as `bundle --log` records it in the
// settings folder's LogTarget file (runtime/log_target.h reads it): "stdout" (the launcher's default),
// "stderr", "none", or a file: a path relative to the master folder, or one
// that begins with <LOCALAPPDATA>, the user's local application data folder.
#pragma once

#include <string>

#include "runtime/log_target.h"

// Whether `target` is one of those; false with the reason for a value the
// launcher could not use the same way wherever the bundle is placed (empty,
// a line break, an absolute path, a name the system's files cannot have).
bool checkLogTarget(const std::string& target, bool windows, std::string* error);

// The log's target of a command-line tool (bundle --console) without --log:
// none, since its standard output and error are the tool's own, read by
// people and by the scripts that call it.
constexpr const char* kConsoleLogTarget = "none";
// The log file's name under the user's local data folder when --log gives
// none: a bundled application's own output stays its own, as with jpackage.
constexpr const char* kDefaultLogFileName = "launcher.log";

// The target a bundle writes without --log: kDefaultLogFileName in a folder
// of the user's local data (<LOCALAPPDATA>: the Windows local application
// data folder, on Linux $XDG_STATE_HOME or ~/.local/state) named after the
// application, else after the launcher's file name without ".exe".
std::string defaultLogTarget(const std::string& appName, const std::string& launcherName, bool windows);
