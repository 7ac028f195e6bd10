// The options that `write` and `bundle` share: one per tail field, the
// further strings and the three overrides of the input checks.
#pragma once

#include <string>
#include <vector>

#include "tools/tailpack/arguments.h"
#include "tools/tailpack/write_plan.h"

// Adds the shared options to a command's list.
void addTailOptions(std::vector<OptionRule>* rules);

// The request the shared options describe.
WriteRequest tailRequest(const ParsedArguments& parsed);

// One warning line on standard error for each field that holds non-ASCII
// bytes, when the launcher is a Windows one.
void warnAboutWindowsFieldBytes(const char* command, const WriteRequest& request, bool windows);

// Whether the launcher is a Windows image, of an expected kind or not.
bool isWindowsLauncher(const std::vector<unsigned char>& launcher);

// The shared options' lines for a command's help text.
std::string tailOptionsHelp();
