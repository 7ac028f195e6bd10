// The tool's entry: the argument files expanded, then the command that the
// first argument names, from a command table, or the tool's own help and
// version.
#pragma once

#include <string>
#include <vector>

#include "tools/tailpack/cli/command.h"

// `tailpack --help`: what the tool does, a line for each command of the
// table, and what holds for all of them.
std::string toolHelpText(const std::vector<Command>& commands);

// Runs the tool on its arguments (without the program's name) and gives the
// exit code.
int runTool(const std::vector<Command>& commands, const std::vector<std::string>& given);
