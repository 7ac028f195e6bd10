#include "tools/tailpack/files/entry_name.h"

#include "formats/failure.h"

namespace {

constexpr size_t kLongestEntryName = 255;

bool isReservedWindowsName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

}  // namespace

bool hasControlByte(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

bool checkEntryName(const std::string& name, bool windowsNames, const std::string& what, std::string* error) {
    if (name.empty() || name == "." || name == "..") {
        return fail(error, what + " \"" + name + "\" is not a usable name");
    }
    if (name.find('/') != std::string::npos) return fail(error, what + " \"" + name + "\" holds a \"/\"");
    if (hasControlByte(name)) return fail(error, what + " holds a control character");
    // NTFS and the usual Linux file systems hold at most 255 units in one name.
    if (name.size() > kLongestEntryName) {
        return fail(error, what + " is " + std::to_string(name.size()) + " bytes long; a file system holds at most " +
                               std::to_string(kLongestEntryName));
    }
    if (windowsNames) {
        if (name.find_first_of("<>:\"\\|?*") != std::string::npos) {
            return fail(error,
                        what + " \"" + name + "\" holds a character Windows file names cannot hold (<>:\"\\|?*)");
        }
        if (name.back() == ' ' || name.back() == '.') {
            return fail(error, what + " \"" + name + "\" ends in a blank or a dot");
        }
        if (isReservedWindowsName(name)) return fail(error, what + " \"" + name + "\" is a Windows device name");
    }
    return true;
}

bool checkFileExtension(const std::string& extension, std::string* error) {
    if (!extension.empty() && extension.size() <= 32 &&
        extension.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
            std::string::npos) {
        return true;
    }
    return fail(error, "the file extension \"" + extension + "\" is not 1 to 32 letters, digits, \"-\" or \"_\"");
}
