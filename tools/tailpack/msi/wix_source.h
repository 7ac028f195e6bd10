// The `msi` command's WiX source, which wixl compiles into the package,
// made from the identity plan that the NSIS installer is made from too. Every
// value from the user or the distribution reaches the source through
// wixlText and xmlText, and those in the columns that Windows Installer formats (the
// registry's values, the downgrade message) through formattedText first, so
// that none can name a property or a file.
//
// One user's package is a per-user one (ALLUSERS=2 with MSIINSTALLPERUSER=1,
// no elevation) that installs into %LOCALAPPDATA%\Programs\FOLDER and
// writes only under HKCU; an all-users package installs into Program Files
// (the 64-bit one for a 64-bit launcher) and writes under HKLM. Each file is
// a component of its own whose GUID comes from the upgrade id and its path,
// so that every version installs a file under the same component.
#pragma once

#include <string>

#include "tools/tailpack/installer/installer_script.h"

// The Icon table's name of the launcher's icon.
constexpr const char* kMsiIconName = "launcher.ico";

struct MsiPlan {
    InstallerPlan identity;      // names, version, shortcuts, associations, files, upgrade id (checkInstallerPlan)
    std::string productCode;     // "{GUID}", made afresh for each build
    std::string productVersion;  // MAJOR.MINOR.BUILD (msiProductVersion)
    std::string aboutUrl;        // the programs list's link; may be empty
    std::string licenseSource;   // the license, relative to the source's folder; empty: none
    std::string licenseName;     // its name in the install folder
    std::string iconFile;        // the launcher's icon, relative to the source's folder
};

// A value as the text of a formatted column: "[", "]", "{" and "}" as
// Windows Installer's escapes, so that the text stands for itself.
std::string formattedText(const std::string& text);

// Whether the plan makes a package: the identity plan's checks, and besides
// them no control character, no character outside Windows-1252 (the
// package's code page), no "$(" (hasWixlVariable) and at most kMsiTextLimit characters in any text or
// name the package records, a product code, an about link of http: or https:,
// and the version as ProductVersion; false with the reason.
bool checkMsiPlan(const MsiPlan& plan, std::string* error);

// The WiX source (UTF-8, LF line ends) of a checked plan.
std::string wixSource(const MsiPlan& plan);
