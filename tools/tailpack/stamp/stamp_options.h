// The options that `stamp` and `bundle` share: the launcher's identity, that
// is one per version string and the icon.
#pragma once

#include <string>
#include <vector>

#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/stamp/stamp_plan.h"

// The shared options under their heading, with the note on their values.
OptionGroup stampOptionGroup();

// Whether any of them was given.
bool hasStampOptions(const ParsedArguments& parsed);

// The request the options describe, with the icon file read; false with a
// reason when the icon file cannot be read.
bool stampRequest(const ParsedArguments& parsed, StampRequest* request, std::string* error);
