#include "tools/tailpack/installer/installer_limits.h"

#include "text/utf16_text.h"

namespace {

std::string windowsPath(const std::string& relative) {
    std::string path = relative;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

void tighten(const std::vector<std::string>& paths, size_t limit, InstallFolderLimit* folderLimit) {
    for (const std::string& path : paths) {
        const size_t length = utf16Length(path) + 1;  // the backslash after the install folder
        const size_t longest = length >= limit ? 0 : limit - length;
        if (longest < folderLimit->longest) *folderLimit = {longest, windowsPath(path), limit};
    }
}

// The profile folder of a user with the longest name Windows allows (20).
std::string longestProfile() { return "C:\\Users\\" + std::string(20, 'x'); }

}  // namespace

size_t utf16Length(const std::string& text) {
    std::u16string wide;
    if (!utf16FromUtf8(text, &wide)) return text.size();
    return wide.size();
}

InstallFolderLimit installFolderLimit(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
    InstallFolderLimit limit{kWindowsFolderPathLimit, "", kWindowsFolderPathLimit};
    tighten(files, kWindowsFilePathLimit, &limit);
    tighten(folders, kWindowsFolderPathLimit, &limit);
    return limit;
}

std::string longestDefaultFolder(bool allUsers, bool wide, const std::string& folderName) {
    if (allUsers) return std::string(wide ? "C:\\Program Files\\" : "C:\\Program Files (x86)\\") + folderName;
    return longestProfile() + "\\AppData\\Local\\Programs\\" + folderName;
}

std::string longestMenuFolder(bool allUsers) {
    const std::string programs = "\\Microsoft\\Windows\\Start Menu\\Programs";
    return allUsers ? "C:\\ProgramData" + programs : longestProfile() + "\\AppData\\Roaming" + programs;
}
