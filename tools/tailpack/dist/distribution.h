// A distribution that `tailpack bundle` made, read back by the commands that
// package it: its start record, its entries and its runtime folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/tailpack/bundle/start_script.h"

// The start command that `bundle` recorded in `dist`, for a distribution of
// the given system; false with the reason, which names the record's path
// where the record is at fault.
bool readDistributionRecord(const std::filesystem::path& dist, bool windows, StartScriptPlan* command,
                            std::string* error);

// The folders and files of the distribution, as paths under it with "/"
// between components, sorted (so parents before children); the start record
// stays out, since it is not installed.
struct DistributionListing {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    uint64_t bytes = 0;  // of the files
};

// Whether a path under the distribution can be packaged; false with the
// reason.
using EntryCheck = std::function<bool(const std::string& relative, std::string* error)>;

// Lists the distribution; false with the reason for an entry that `check`
// refuses, a link (bundle copies what links lead to, and so must `packager`,
// as in "the installer"), or an entry that is neither a file nor a folder.
bool listDistribution(const std::filesystem::path& dist, const std::string& packager, const EntryCheck& check,
                      DistributionListing* listing, std::string* error);

// The distribution's runtime folder: the folder of the master folder that
// holds the VM library where the launcher loads it; empty when none does.
std::string runtimeFolderOf(const std::filesystem::path& dist, const DistributionListing& listing, bool windows);
