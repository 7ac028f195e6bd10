// The options that `stamp` and `bundle` share: the launcher's identity, that
// is one per version string and the icon.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/stamp/stamp_plan.h"

// What the options give: each version string and the icon file, when given.
struct StampOptions {
    std::vector<std::optional<std::string>> values;  // by the order of the version strings' options
    std::optional<std::string> icon;
};

// The shared options under their heading, with the note on their values,
// bound to `options`.
OptionGroup stampOptionGroup(StampOptions* options);

// Sets the value of the option named `option` (without its dashes) to
// `value` unless one was given: the identity options that other options
// imply (the application's name, version and vendor). False for no such
// option.
bool impliedStampValue(StampOptions* options, const std::string& option, const std::string& value);

// Whether any of them was given.
bool hasStampOptions(const StampOptions& options);

// The request the options describe, with the icon file read; false with a
// reason when the icon file cannot be read.
bool stampRequest(const StampOptions& options, StampRequest* request, std::string* error);
