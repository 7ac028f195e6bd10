// The start command and the launcher's place as a record that other commands
// read back: "start-command.txt" in the master folder, beside the start
// script; `tailpack installer` takes the shortcuts' target from it and leaves
// it out of the installed files. The launcher reads the start file instead.
// One "key value" line per item, in the command's order:
//
//   system windows            (or linux)
//   launcher launch/Demo.exe  paths under the master folder, "/" between components
//   jvm-option -Xmx256m       one line each, in order
//   class-path app/app.jar    one line each, in order
//   main-class demo.Main
//   interface console         a command-line tool (bundle --console); absent: a windowed application
//   argument --fast           the application's fixed first arguments, one line each
//
// A backslash, a line feed and a carriage return in a value are written as
// "\\", "\n" and "\r", so that every value fits on its line.
#pragma once

#include <string>

#include "tools/tailpack/bundle/start_script.h"

// One dash only: the launcher never takes the file for a runtime folder.
constexpr const char* kStartCommandFileName = "start-command.txt";

// The record of `plan`.
std::string startCommandText(const StartScriptPlan& plan);

// Reads a record back; false with the reason (naming the line) when a line is
// not one of the keys, a key that comes once is missing or repeated, or an
// escape is unknown.
bool parseStartCommand(const std::string& text, StartScriptPlan* plan, std::string* error);
