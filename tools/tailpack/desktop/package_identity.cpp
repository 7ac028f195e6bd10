#include "tools/tailpack/desktop/package_identity.h"

#include <algorithm>
#include <cstdio>

#include "formats/failure.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/windows_names.h"
#include "tools/tailpack/files/xml_text.h"

namespace {

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isAlnum(char c) { return isLowerOrDigit(c) || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool holdsOnly(const std::string& text, const char* others) {
    for (char c : text) {
        if (!isAlnum(c) && std::string(others).find(c) == std::string::npos) return false;
    }
    return true;
}

// The words of a paragraph, split at blanks and line breaks.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A desktop entry's string value: a backslash and the leading blank escaped.
std::string desktopValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            out += "\\\\";
        } else if (i == 0 && text[i] == ' ') {
            out += "\\s";
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Text for troff: backslashes and dashes escaped, a line that would begin
// with a control character guarded.
std::string roffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = c == '\n';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

std::vector<std::string> packageParagraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::string paragraph;
    for (const std::string& line : textLines(text)) {
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!paragraph.empty()) paragraphs.push_back(paragraph);
            paragraph.clear();
        } else {
            paragraph += line + "\n";
        }
    }
    if (!paragraph.empty()) paragraphs.push_back(paragraph);
    return paragraphs;
}

std::string packageWrapped(const std::string& paragraph, size_t width, const std::string& indent) {
    std::string out;
    std::string line;
    for (const std::string& word : wordsOf(paragraph)) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

std::string packageNameFor(const std::string& appName) {
    std::string name;
    for (char c : appName) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (isLowerOrDigit(lower) || lower == '+' || lower == '.') {
            name.push_back(lower);
        } else if (!name.empty() && name.back() != '-') {
            name.push_back('-');
        }
    }
    while (!name.empty() && !isLowerOrDigit(name.back())) name.pop_back();
    const size_t first = name.find_first_of("abcdefghijklmnopqrstuvwxyz0123456789");
    return first == std::string::npos ? std::string() : name.substr(first);
}

bool checkPackageName(const std::string& name, std::string* error) {
    bool valid = name.size() >= 2 && isLowerOrDigit(name[0]);
    for (char c : name) valid = valid && (isLowerOrDigit(c) || c == '+' || c == '-' || c == '.');
    if (valid) return true;
    return fail(error, "the package name \"" + name +
                           "\" is not a package name (two or more of a-z, 0-9, +, - and ., beginning with a "
                           "letter or digit)");
}

bool checkPackageVersion(const std::string& version, std::string* error) {
    const std::string refusal = "the version \"" + version + "\" is not a package version";
    std::string rest = version;
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        const std::string epoch = rest.substr(0, colon);
        if (epoch.empty() || epoch.find_first_not_of("0123456789") != std::string::npos) {
            return fail(error, refusal + " (the epoch before \":\" must be a number)");
        }
        rest = rest.substr(colon + 1);
    }
    std::string upstream = rest;
    const size_t dash = rest.rfind('-');
    if (dash != std::string::npos) {
        upstream = rest.substr(0, dash);
        const std::string revision = rest.substr(dash + 1);
        if (revision.empty() || !holdsOnly(revision, "+.~")) {
            return fail(error, refusal + " (the revision after the last \"-\" may hold only letters, digits, + . ~)");
        }
    }
    if (upstream.empty() || !isDigit(upstream[0])) {
        return fail(error, refusal + " (it must begin with a digit)");
    }
    if (!holdsOnly(upstream, dash == std::string::npos ? "+.~" : "+.~-")) {
        return fail(error, refusal + " (it may hold only letters, digits, + . ~, and - before a revision)");
    }
    return true;
}

bool checkPackageMaintainer(const std::string& maintainer, std::string* error) {
    const size_t open = maintainer.find('<');
    const bool valid = checkPackageLine("maintainer", maintainer, nullptr) && open != std::string::npos && open > 1 &&
                       maintainer[open - 1] == ' ' && maintainer.back() == '>' &&
                       maintainer.find('@', open) != std::string::npos &&
                       maintainer.find_first_of("<>", open + 1) == maintainer.size() - 1 &&
                       maintainer.find_first_not_of(' ') < open - 1 && maintainer.find(',') == std::string::npos;
    if (valid) return true;
    return fail(error, "the maintainer \"" + maintainer + "\" is not of the form \"Name <address@example.org>\"");
}

bool checkPackageText(const std::string& field, const std::string& value, std::string* error) {
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", c);
            return fail(error, "the " + field + " holds the control character " + code +
                                   "; only line breaks and tabs may stand in it");
        }
    }
    return true;
}

bool checkPackageLine(const std::string& field, const std::string& value, std::string* error) {
    if (value.empty() || value.find_first_not_of(' ') == std::string::npos) {
        return fail(error, "the " + field + " is empty");
    }
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) return fail(error, "the " + field + " holds a control character");
    }
    return true;
}

PackageArchitecture packageArchitectureFor(uint16_t elfMachine, bool is64) {
    static const struct {
        uint16_t machine;
        bool is64;
        const char* debian;
        const char* rpm;
    } known[] = {
        {3, false, "i386", "i686"},         // EM_386
        {62, true, "amd64", "x86_64"},      // EM_X86_64
        {183, true, "arm64", "aarch64"},    // EM_AARCH64
        {40, false, "armhf", "armv7hl"},    // EM_ARM: the hard-float port the distributions build
        {243, true, "riscv64", "riscv64"},  // EM_RISCV
        {21, true, "ppc64el", "ppc64le"},   // EM_PPC64, little-endian where the distributions build it
        {22, true, "s390x", "s390x"},       // EM_S390
    };
    for (const auto& architecture : known) {
        if (architecture.machine == elfMachine && architecture.is64 == is64) {
            return {architecture.debian, architecture.rpm};
        }
    }
    return {};
}

std::string packageInstallFolder(const PackageIdentity& identity) { return "opt/" + identity.package; }
std::string packageCommandPath(const PackageIdentity& identity) { return "usr/bin/" + identity.package; }
std::string packageMimePath(const PackageIdentity& identity) {
    return "usr/share/mime/packages/" + identity.package + ".xml";
}
std::string packageDesktopPath(const PackageIdentity& identity) {
    return "usr/share/applications/" + identity.package + ".desktop";
}
std::string packageIconPath(const PackageIdentity& identity) {
    return "usr/share/icons/hicolor/" + std::to_string(identity.iconWidth) + "x" + std::to_string(identity.iconHeight) +
           "/apps/" + identity.package + ".png";
}
std::string packageManPagePath(const PackageIdentity& identity) {
    return "usr/share/man/man1/" + identity.package + ".1.gz";
}
std::string packageDocFolder(const PackageIdentity& identity) { return "usr/share/doc/" + identity.package; }

bool checkPackageAssociations(const std::vector<PackageAssociation>& associations, std::string* error) {
    std::vector<std::string> seen;
    for (const PackageAssociation& association : associations) {
        const std::string& extension = association.extension;
        if (!checkFileExtension(extension, error)) return false;
        const std::string lower = lowerCase(extension);
        if (std::find(seen.begin(), seen.end(), lower) != seen.end()) {
            return fail(error, "the file extension \"" + extension + "\" is given twice");
        }
        seen.push_back(lower);
        if (!checkPackageLine("description of ." + extension, association.description, error)) return false;
    }
    return true;
}

std::string packageMimeType(const PackageIdentity& identity, const PackageAssociation& association) {
    return lowerCase("application/x-" + identity.package + "-" + association.extension);
}

std::string packageMimeInfoText(const PackageIdentity& identity) {
    if (identity.associations.empty()) return std::string();
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const PackageAssociation& association : identity.associations) {
        const std::string extension = lowerCase(association.extension);
        text += "  <mime-type type=\"" + packageMimeType(identity, association) + "\">\n    <comment>" +
                xmlText(association.description) + "</comment>\n    <glob pattern=\"*." + extension +
                "\"/>\n  </mime-type>\n";
    }
    return text + "</mime-info>\n";
}

std::string packageWindowClassFor(const std::string& mainClass) {
    std::string name = mainClass;
    std::replace(name.begin(), name.end(), '.', '-');
    return name;
}

std::string packageDesktopEntryText(const PackageIdentity& identity) {
    // With file types, the entry passes the file it is asked to open on (%f, one file a start).
    std::string mimeTypes;
    for (const PackageAssociation& association : identity.associations) {
        mimeTypes += packageMimeType(identity, association) + ";";
    }
    if (!mimeTypes.empty()) mimeTypes = "\nMimeType=" + mimeTypes;
    const std::string exec = identity.package + (identity.associations.empty() ? "" : " %f");
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=" +
           desktopValue(identity.appName) + "\nComment=" + desktopValue(identity.summary) + "\nExec=" + exec +
           "\nIcon=" + identity.package + "\nTerminal=" + (identity.terminal ? "true" : "false") +
           "\nCategories=" + identity.categories +
           (identity.windowClass.empty() ? "" : "\nStartupWMClass=" + desktopValue(identity.windowClass)) + mimeTypes +
           "\n";
}

std::string packageManPageText(const PackageIdentity& identity) {
    std::string description;
    for (const std::string& paragraph : packageParagraphs(identity.description)) {
        description += ".PP\n" + roffText(packageWrapped(paragraph, 78, ""));
    }
    return ".TH " + upperCase(identity.package) + " 1 \"\" \"" + roffText(identity.version) + "\" \"" +
           roffText(identity.appName) + "\"\n" + ".SH NAME\n" + roffText(identity.package) + " \\- " +
           roffText(identity.summary) + "\n" + ".SH SYNOPSIS\n" + ".B " + roffText(identity.package) +
           "\n"
           ".RI [ argument ...]\n"
           ".SH DESCRIPTION\n" +
           description +
           ".PP\n"
           "The arguments go on to the application. The application and the Java runtime it runs on lie in\n" +
           ".IR /" + roffText(packageInstallFolder(identity)) + " .\n";
}

std::string packageCopyrightText(const PackageIdentity& identity) {
    std::string text = identity.appName + " " + identity.version + ", packaged by " + identity.maintainer +
                       ".\n\nCopyright " + identity.copyright + "\n";
    if (!identity.runtimeFolder.empty()) {
        text += "\nThe Java runtime in /" + packageInstallFolder(identity) + "/" + identity.runtimeFolder +
                " is distributed under its own terms, which its legal folder holds.\n";
    }
    if (!identity.license.empty()) {
        text += "\nLicense:\n\n" + identity.license;
        if (identity.license.back() != '\n') text += "\n";
    }
    return text;
}

PackageDate packageDateOf(int64_t secondsSinceEpoch) {
    static const char* const weekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int64_t days = secondsSinceEpoch / 86400;
    int64_t seconds = secondsSinceEpoch % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Days since 1970-01-01 to the civil date, in 400-year eras that begin on 1 March.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    PackageDate date;
    date.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    date.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    date.hour = static_cast<int>(seconds / 3600);
    date.minute = static_cast<int>(seconds / 60 % 60);
    date.second = static_cast<int>(seconds % 60);
    date.weekday = weekdays[((days % 7) + 7) % 7];
    date.monthName = months[date.month - 1];
    return date;
}
