// The options that `stamp` and `bundle` share: the launcher's identity, that
// is one per version string and the icon.
#pragma once

#include <string>
#include <vector>

#include "tools/tailpack/arguments.h"
#include "tools/tailpack/stamp_plan.h"

// Adds the shared options to a command's list.
void addStampOptions(std::vector<OptionRule>* rules);

// Whether any of them was given.
bool hasStampOptions(const ParsedArguments& parsed);

// The request the options describe, with the icon file read; false with a
// reason when the icon file cannot be read.
bool stampRequest(const ParsedArguments& parsed, StampRequest* request, std::string* error);

// The shared options' lines for a command's help text.
std::string stampOptionsHelp();
