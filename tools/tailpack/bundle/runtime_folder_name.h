// The bundle's runtime folder name, prefix-name-version-rest, and the checks
// that make the launcher's own selection pick it for the runtime name.
#pragma once

#include <string>
#include <vector>

struct RuntimeFolderParts {
    std::string prefix;
    std::string runtimeName;  // empty: the launcher's default name
    std::string version;      // decimal digits
    std::string rest;
};

std::string runtimeFolderName(const RuntimeFolderParts& parts);

// Whether the name is a runtime folder that the launcher matches for the
// runtime name with the given version; false with the reason. `windowsNames`
// adds the rules of Windows file names.
bool checkRuntimeFolderParts(const RuntimeFolderParts& parts, bool windowsNames, std::string* error);

// The major version from a runtime's "release" file (JAVA_VERSION="17.0.2"
// gives 17, "1.8.0_392" gives 8); false when the text names none.
bool versionFromRelease(const std::string& releaseText, std::string* version);

// The modules a runtime's "release" file lists (MODULES="java.base ..."), in
// its order; empty when it lists none.
std::vector<std::string> modulesFromRelease(const std::string& releaseText);
