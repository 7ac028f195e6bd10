// A Debian package built from a Linux distribution: the distribution copied
// under /opt with its permissions, the texts of deb_package.h written beside
// it, the dependencies dpkg-shlibdeps finds, the md5sums and the installed
// size, packed by dpkg-deb.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/bundle/start_script.h"
#include "tools/tailpack/deb/deb_package.h"
#include "tools/tailpack/dist/distribution.h"

// Everything the package is made of, worked out before anything is written.
struct DebInputs {
    std::filesystem::path dist;
    std::filesystem::path out;
    StartScriptPlan command;
    std::vector<unsigned char> icon;  // a PNG image
    std::string compressor;
    std::vector<std::string> extraDepends;
    int64_t date = 0;  // the changelog's, in seconds since 1970
    DebPlan plan;
};

// Assembles and packs the package in a folder beside OUT, then renames the
// package into place; a failure or an interruption leaves neither. Fills in
// the plan's runtime folder, dependencies and installed size as it goes.
bool writePackage(DebInputs* inputs, const DistributionListing& listing, const std::string& dpkgDeb,
                  std::string* error);
