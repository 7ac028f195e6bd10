// The installer built by makensis: the folder it compiles in, what it is
// given there, its progress and its failure in one line each.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/installer/installer_script.h"

// What the staging folder holds besides the script, the icon and the files.
struct StagingExtras {
    std::vector<unsigned char> license;  // empty: no license page
    std::string signCommand;             // empty: no signing
};

// The license as makensis reads one: RTF as it is (license.rtf), text as
// UTF-8 with its byte order mark (license.txt), which `license` then holds;
// false for bytes that are neither.
bool licenseForMakensis(std::vector<unsigned char>* license, std::string* fileName);

// Compiles the script with makensis in a folder of the tool's own, beside the
// system's temporary files, and gives the installer's bytes. The script names
// only that folder's files: the icon, the version block, the license, the
// signing script, and links to the distribution's files under numbered names,
// so no path of the build machine is ever written into it. The folder goes
// when this returns, and on an interruption. Each packed file is shown on a
// line of standard output as makensis goes.
bool compileInstaller(const InstallerPlan& plan, const std::string& script, const std::vector<unsigned char>& icon,
                      const StagingExtras& extras, const std::filesystem::path& dist, const std::string& makensis,
                      std::vector<unsigned char>* installer, std::string* error);
