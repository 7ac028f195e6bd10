// An RPM built from a Linux distribution: the tree of desktop/package_tree.h
// with the command as a link to the launcher and the license, the recipe rpmbuild reads for
// rpm_package.h, packed by rpmbuild in a top folder of its own, whose
// dependency generator finds the system libraries the launcher and the
// runtime need.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/rpm/rpm_package.h"

// Everything the package is made of, worked out before anything is written.
struct RpmInputs {
    std::filesystem::path dist;
    std::filesystem::path out;
    std::string launcher;             // the launcher's path under the distribution's folder
    std::vector<unsigned char> icon;  // a PNG image
    std::string description;          // the description as the recipe holds it (rpmDescriptionText)
    RpmPlan plan;
};

// Assembles and packs the package in a folder beside OUT, then renames the
// package into place; a failure or an interruption leaves neither. Fills in
// the plan's runtime folder, bundled libraries and tree as it goes.
bool writeRpmPackage(RpmInputs* inputs, const DistributionListing& listing, const std::string& rpmbuild,
                     std::string* error);
