// The tool's commands, in the order `tailpack --help` lists them. A new
// command is a file in commands/ and a row here.
#pragma once

#include <vector>

#include "tools/tailpack/cli/command.h"

const std::vector<Command>& toolCommands();
