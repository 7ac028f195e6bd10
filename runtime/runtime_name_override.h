// The runtime name, set by the override file in the settings folder.
#pragma once

#include <string>

#include "target/target_conventions.h"

constexpr const char* kSettingsFolderName = "BrindleApps";
constexpr const char* kOverrideFileName = "JreNameOverride";

// Whether an override file's content asks for the default (empty) runtime
// name: only a lone "-" does; anything else, the empty content included, is
// the name itself.
bool meansDefaultRuntimeName(const std::string& content);

// Reads the override file under `masterFolder` (at most the target's
// overrideReadCapacity bytes) and logs which of the three cases applied. Never
// fails: without a readable file the name is empty.
std::string readRuntimeNameOverride(const std::string& masterFolder, const TargetConventions& target);
