// The runtime name, set by the override file in the settings folder.
#pragma once

#include <string>

constexpr const char* kSettingsFolderName = "BrindleApps";
constexpr const char* kOverrideFileName = "JreNameOverride";
constexpr size_t kOverrideReadCapacity = 500;

// Whether an override file's content asks for the default (empty) runtime
// name: only a lone "-" does; anything else, the empty content included, is
// the name itself.
bool meansDefaultRuntimeName(const std::string& content);

// Reads the override file under `masterFolder` and logs which of the three
// cases applied. Never fails: without a readable file the name is empty.
std::string readRuntimeNameOverride(const std::string& masterFolder);
