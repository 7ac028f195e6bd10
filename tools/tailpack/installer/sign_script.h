// The script through which a Windows package runs the user's signing
// command (--sign-command) on a file it made.
#pragma once

#include <filesystem>
#include <string>

// The shell script that runs `command` from `folder` (the one tailpack runs
// in, so that the command's relative paths mean what the user meant) with
// its first argument, made absolute, for each %1 (quoted or not).
std::string signScript(const std::string& command, const std::filesystem::path& folder);
