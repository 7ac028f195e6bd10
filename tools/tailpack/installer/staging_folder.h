// The folder a Windows package compiles in: the tool's own, beside the
// system's temporary files, holding a link to each of the distribution's
// files under its numbered name, so that the source the compiler reads names
// no path of the build machine.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/files/temporary_output.h"
#include "tools/tailpack/installer/installer_script.h"

// Makes the folder, named after `name` and tracked by `guard` (it goes when
// the guard does, and on an interruption), with the links `files` name
// (their sources under it, their targets under `dist`); stale folders of
// killed runs go first. False with the reason.
bool makeStagingFolder(const std::string& name, const std::vector<InstallerFile>& files,
                       const std::filesystem::path& dist, TemporaryGuard* guard, std::filesystem::path* folder,
                       std::string* error);
