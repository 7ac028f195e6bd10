// How long the installed paths may grow. The installer's manifest does not
// declare long paths, so Windows refuses a file path of more than MAX_PATH - 1
// UTF-16 units and a folder's of 12 fewer (room for an 8.3 name); NSIS's own
// strings hold 1023 units.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kWindowsFilePathLimit = 259;
constexpr size_t kWindowsFolderPathLimit = 247;
constexpr size_t kNsisStringLimit = 1023;

// The number of UTF-16 units of UTF-8 text, as Windows and NSIS count a path.
size_t utf16Length(const std::string& text);

struct InstallFolderLimit {
    size_t longest = 0;    // the install folder's longest length that keeps every path within its limit
    std::string path;      // the path under the install folder that sets it, "\" between components
    size_t pathLimit = 0;  // that path's own limit, a file's or a folder's
};

// The limit that the files and folders (paths under the install folder, "/"
// between components) set on the install folder.
InstallFolderLimit installFolderLimit(const std::vector<std::string>& files, const std::vector<std::string>& folders);

// The install folder by default as long as it can be on any machine: under
// Program Files (x86 or, with `wide`, the 64-bit one) or under the
// programs folder of a user with the longest name Windows allows (20).
std::string longestDefaultFolder(bool allUsers, bool wide, const std::string& folderName);

// The Start menu's programs folder as long as it can be on any machine: the
// common one for all users or that of a user with the longest name Windows
// allows.
std::string longestMenuFolder(bool allUsers);
