// The options that `write` and `bundle` share: one per tail field, the
// further strings and the three overrides of the input checks.
#pragma once

#include <string>
#include <vector>

#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/wrapper/write_plan.h"

// The shared options under their two headings, bound to the request they
// describe: the tail fields with the further strings, and the input checks.
std::vector<OptionGroup> tailOptionGroups(WriteRequest* request);

// One warning line on standard error for each field that holds non-ASCII
// bytes, when the launcher is a Windows one.
void warnAboutWindowsFieldBytes(const char* command, const WriteRequest& request, bool windows);

// Whether the launcher is a Windows image, of an expected kind or not.
bool isWindowsLauncher(const std::vector<unsigned char>& launcher);
