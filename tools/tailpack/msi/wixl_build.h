// The package built by wixl: the folder it compiles in, what it is given
// there, the signing command run on the package, and a failure in one line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/msi/wix_source.h"

// What the staging folder holds besides the source and the files.
struct MsiStaging {
    std::vector<unsigned char> icon;
    std::vector<unsigned char> license;  // empty: none
    std::string signCommand;             // empty: no signing
};

// Compiles the source with wixl in a folder of the tool's own, beside the
// system's temporary files, runs the signing command on the package, and
// gives its bytes. The source names only that folder's files: the icon, the
// license and links to the distribution's files under numbered names, so no
// path of the build machine is written into the package. The folder goes
// when this returns, and on an interruption.
bool compileMsi(const MsiPlan& plan, const std::string& source, const MsiStaging& staging,
                const std::filesystem::path& dist, const std::string& wixl, std::vector<unsigned char>* package,
                std::string* error);
