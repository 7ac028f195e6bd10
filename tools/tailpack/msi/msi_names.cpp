#include "tools/tailpack/msi/msi_names.h"

#include <map>
#include <set>

#include "formats/failure.h"
#include "text/utf16_text.h"
#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/installer/upgrade_id.h"

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The characters a short name may not hold.
bool isShortNameByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && std::string("\\/:*?\"<>|+,;=[].").find(c) == std::string::npos;
}

// The capital letters and digits of `text`, at most `limit` of them.
std::string shortPart(const std::string& text, size_t limit) {
    std::string part;
    for (char c : text) {
        if (part.size() == limit) break;
        if (isAsciiLetter(c) || isAsciiDigit(c)) part.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    return part;
}

// The number of one of the version's dot-separated fields.
unsigned long versionField(const std::string& fourNumbers, size_t index) {
    size_t at = 0;
    for (size_t i = 0; i < index && at != std::string::npos; ++i) {
        at = fourNumbers.find('.', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return 0;
    return std::stoul(fourNumbers.substr(at, fourNumbers.find('.', at) - at));
}

}  // namespace

bool isMsiIdentifier(const std::string& text) {
    if (text.empty() || text.size() > kMsiIdentifierLimit) return false;
    if (!isAsciiLetter(text[0]) && text[0] != '_') return false;
    for (char c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '.') return false;
    }
    return true;
}

bool isShortName(const std::string& name) {
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string::npos && extension.empty()) return false;
    for (const std::string* part : {&base, &extension}) {
        for (char c : *part) {
            if (!isShortNameByte(c)) return false;
        }
    }
    return true;
}

std::vector<std::string> msiFolderNames(const std::vector<std::string>& names) {
    std::set<std::string> taken;
    for (const std::string& name : names) {
        if (isShortName(name)) taken.insert(lowerCase(name));
    }
    std::map<std::string, unsigned> nextSerial;  // by the short name's stem, so that many alike stay quick
    std::vector<std::string> out;
    for (const std::string& name : names) {
        if (isShortName(name)) {
            out.push_back(name);
            continue;
        }
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos || dot == 0 ? "" : shortPart(name.substr(dot + 1), 3);
        std::string base = shortPart(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot), 6);
        if (base.empty()) base = "_";
        std::string shortName;
        unsigned& serial = nextSerial[base + "." + extension];
        for (++serial;; ++serial) {
            const std::string tilde = "~" + std::to_string(serial);
            shortName = base.substr(0, 8 - tilde.size()) + tilde + (extension.empty() ? "" : "." + extension);
            if (taken.insert(lowerCase(shortName)).second) break;
        }
        out.push_back(shortName + "|" + name);
    }
    return out;
}

bool inPackageCodePage(const std::string& text) {
    // The characters of Windows-1252's bytes 0x80 to 0x9F; the rest of its bytes are Latin-1's.
    static const std::u16string above =
        u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
        u"\u0152\u017D\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122"
        u"\u0161\u203A\u0153\u017E\u0178";
    std::u16string wide;
    if (!utf16FromUtf8(text, &wide)) return false;
    for (char16_t unit : wide) {
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) continue;
        if (above.find(unit) == std::u16string::npos) return false;
    }
    return true;
}

bool msiProductVersion(const std::string& fourNumbers, std::string* version, std::string* error) {
    const unsigned long major = versionField(fourNumbers, 0);
    const unsigned long minor = versionField(fourNumbers, 1);
    const unsigned long build = versionField(fourNumbers, 2);
    if (versionField(fourNumbers, 3) != 0) {
        return fail(error, "the version " + fourNumbers +
                               " has a fourth number, which Windows Installer does not compare: an upgrade that "
                               "changed only it would not replace the installed copy");
    }
    if (major > 255 || minor > 255 || build > 65535) {
        return fail(error, "the version " + fourNumbers +
                               " does not fit Windows Installer's ProductVersion (major and minor at most 255, "
                               "build at most 65535)");
    }
    *version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
    return true;
}

std::string nextProductVersion(const std::string& version) {
    const unsigned long major = versionField(version, 0);
    const unsigned long minor = versionField(version, 1);
    const unsigned long build = versionField(version, 2);
    const auto text = [](unsigned long a, unsigned long b, unsigned long c) {
        return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
    };
    if (build < 65535) return text(major, minor, build + 1);
    if (minor < 255) return text(major, minor + 1, 0);
    return major < 255 ? text(major + 1, 0, 0) : "";
}

std::string componentGuid(const std::string& upgradeId, const std::string& key) {
    // The upgrade id's own sixteen bytes are the namespace of its components.
    return nameUuid(uuidBytes(upgradeId), "component\n" + lowerCase(key));
}
