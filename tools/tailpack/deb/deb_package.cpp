#include "tools/tailpack/deb/deb_package.h"

#include <algorithm>
#include <cstdio>

#include "formats/failure.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/windows_names.h"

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

// The paragraphs of a text: runs of lines between empty ones.
std::vector<std::string> paragraphsOf(const std::string& text) {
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

// The paragraph's words in lines of at most `width` characters (a longer
// word stands alone), each line after `indent`.
std::string wrapped(const std::string& paragraph, size_t width, const std::string& indent) {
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

// Text for an XML element's content or an attribute in double quotes.
std::string xmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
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

std::string longDescription(const DebPlan& plan) {
    std::string out;
    const std::vector<std::string> paragraphs = paragraphsOf(plan.description);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += " .\n";
        const std::string lines = wrapped(paragraphs[i], 78, " ");
        // " ." followed by more is reserved; two blanks make it a line shown as it is.
        for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
            if (lines.compare(at, 2, " .") == 0) out += " ";
            out += lines.substr(at, lines.find('\n', at) + 1 - at);
        }
    }
    return out;
}

}  // namespace

std::string debPackageNameFor(const std::string& appName) {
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

bool checkDebPackageName(const std::string& name, std::string* error) {
    bool valid = name.size() >= 2 && isLowerOrDigit(name[0]);
    for (char c : name) valid = valid && (isLowerOrDigit(c) || c == '+' || c == '-' || c == '.');
    if (valid) return true;
    return fail(error, "the package name \"" + name +
                           "\" is not a Debian package name (two or more of a-z, 0-9, +, - and ., beginning with a "
                           "letter or digit)");
}

bool checkDebVersion(const std::string& version, std::string* error) {
    const std::string refusal = "the version \"" + version + "\" is not a Debian version";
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

bool checkDebMaintainer(const std::string& maintainer, std::string* error) {
    const size_t open = maintainer.find('<');
    const bool valid = checkDebLine("maintainer", maintainer, nullptr) && open != std::string::npos && open > 1 &&
                       maintainer[open - 1] == ' ' && maintainer.back() == '>' &&
                       maintainer.find('@', open) != std::string::npos &&
                       maintainer.find_first_of("<>", open + 1) == maintainer.size() - 1 &&
                       maintainer.find_first_not_of(' ') < open - 1 && maintainer.find(',') == std::string::npos;
    if (valid) return true;
    return fail(error, "the maintainer \"" + maintainer + "\" is not of the form \"Name <address@example.org>\"");
}

bool checkDebText(const std::string& field, const std::string& value, std::string* error) {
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

bool checkDebLine(const std::string& field, const std::string& value, std::string* error) {
    if (value.empty() || value.find_first_not_of(' ') == std::string::npos) {
        return fail(error, "the " + field + " is empty");
    }
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) return fail(error, "the " + field + " holds a control character");
    }
    return true;
}

std::string debArchitectureFor(uint16_t elfMachine, bool is64) {
    switch (elfMachine) {
        case 3:  // EM_386
            return is64 ? "" : "i386";
        case 62:  // EM_X86_64
            return is64 ? "amd64" : "";
        case 183:  // EM_AARCH64
            return is64 ? "arm64" : "";
        case 40:  // EM_ARM: Debian's current 32-bit port is the hard-float one
            return is64 ? "" : "armhf";
        case 243:  // EM_RISCV
            return is64 ? "riscv64" : "";
        case 21:  // EM_PPC64, little-endian in Debian
            return is64 ? "ppc64el" : "";
        case 22:  // EM_S390
            return is64 ? "s390x" : "";
        default:
            return "";
    }
}

std::string debInstallFolder(const DebPlan& plan) { return "opt/" + plan.package; }
std::string debCommandPath(const DebPlan& plan) { return "usr/bin/" + plan.package; }
std::string debMimePath(const DebPlan& plan) { return "usr/share/mime/packages/" + plan.package + ".xml"; }
std::string debDesktopPath(const DebPlan& plan) { return "usr/share/applications/" + plan.package + ".desktop"; }
std::string debIconPath(const DebPlan& plan) {
    return "usr/share/icons/hicolor/" + std::to_string(plan.iconWidth) + "x" + std::to_string(plan.iconHeight) +
           "/apps/" + plan.package + ".png";
}
std::string debManPagePath(const DebPlan& plan) { return "usr/share/man/man1/" + plan.package + ".1.gz"; }
std::string debDocFolder(const DebPlan& plan) { return "usr/share/doc/" + plan.package; }
std::string debOverridesPath(const DebPlan& plan) { return "usr/share/lintian/overrides/" + plan.package; }

std::string debControlText(const DebPlan& plan) {
    std::string text = "Package: " + plan.package + "\nVersion: " + plan.version +
                       "\nArchitecture: " + plan.architecture + "\nMaintainer: " + plan.maintainer +
                       "\nInstalled-Size: " + std::to_string(plan.installedKibibytes) + "\n";
    if (!plan.depends.empty()) text += "Depends: " + plan.depends + "\n";
    text += "Section: " + plan.section + "\nPriority: optional\n";
    if (!plan.homepage.empty()) text += "Homepage: " + plan.homepage + "\n";
    return text + "Description: " + plan.summary + "\n" + longDescription(plan);
}

bool checkDebAssociations(const std::vector<DebAssociation>& associations, std::string* error) {
    std::vector<std::string> seen;
    for (const DebAssociation& association : associations) {
        const std::string& extension = association.extension;
        if (!checkFileExtension(extension, error)) return false;
        const std::string lower = lowerCase(extension);
        if (std::find(seen.begin(), seen.end(), lower) != seen.end()) {
            return fail(error, "the file extension \"" + extension + "\" is given twice");
        }
        seen.push_back(lower);
        if (!checkDebLine("description of ." + extension, association.description, error)) return false;
    }
    return true;
}

std::string debMimeType(const DebPlan& plan, const DebAssociation& association) {
    return lowerCase("application/x-" + plan.package + "-" + association.extension);
}

std::string debMimeInfoText(const DebPlan& plan) {
    if (plan.associations.empty()) return std::string();
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const DebAssociation& association : plan.associations) {
        const std::string extension = lowerCase(association.extension);
        text += "  <mime-type type=\"" + debMimeType(plan, association) + "\">\n    <comment>" +
                xmlText(association.description) + "</comment>\n    <glob pattern=\"*." + extension +
                "\"/>\n  </mime-type>\n";
    }
    return text + "</mime-info>\n";
}

std::string debWindowClassFor(const std::string& mainClass) {
    std::string name = mainClass;
    std::replace(name.begin(), name.end(), '.', '-');
    return name;
}

std::string debDesktopEntryText(const DebPlan& plan) {
    // With file types, the entry passes the file it is asked to open on (%f, one file a start).
    std::string mimeTypes;
    for (const DebAssociation& association : plan.associations) mimeTypes += debMimeType(plan, association) + ";";
    if (!mimeTypes.empty()) mimeTypes = "\nMimeType=" + mimeTypes;
    const std::string exec = plan.package + (plan.associations.empty() ? "" : " %f");
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=" +
           desktopValue(plan.appName) + "\nComment=" + desktopValue(plan.summary) + "\nExec=" + exec +
           "\nIcon=" + plan.package + "\nTerminal=" + (plan.terminal ? "true" : "false") +
           "\nCategories=" + plan.categories +
           (plan.windowClass.empty() ? "" : "\nStartupWMClass=" + desktopValue(plan.windowClass)) + mimeTypes + "\n";
}

std::string debCommandText(const DebPlan& plan) {
    return "#!/bin/sh\n"
           "# Starts " +
           plan.appName + " from /" + debInstallFolder(plan) + "; arguments go on to the application.\n" + "exec /" +
           debInstallFolder(plan) + "/" + plan.startScript + " \"$@\"\n";
}

std::string debManPageText(const DebPlan& plan) {
    std::string description;
    for (const std::string& paragraph : paragraphsOf(plan.description)) {
        description += ".PP\n" + roffText(wrapped(paragraph, 78, ""));
    }
    return ".TH " + upperCase(plan.package) + " 1 \"\" \"" + roffText(plan.version) + "\" \"" + roffText(plan.appName) +
           "\"\n" + ".SH NAME\n" + roffText(plan.package) + " \\- " + roffText(plan.summary) + "\n" + ".SH SYNOPSIS\n" +
           ".B " + roffText(plan.package) +
           "\n"
           ".RI [ argument ...]\n"
           ".SH DESCRIPTION\n" +
           description +
           ".PP\n"
           "The arguments go on to the application. The application and the Java runtime it runs on lie in\n" +
           ".IR /" + roffText(debInstallFolder(plan)) + " .\n";
}

std::string debChangelogText(const DebPlan& plan, const std::string& date) {
    return plan.package + " (" + plan.version + ") unstable; urgency=medium\n\n  * " + plan.appName + " " +
           plan.version + ", packaged with its Java runtime.\n\n -- " + plan.maintainer + "  " + date + "\n";
}

std::string debChangelogName(const DebPlan& plan) {
    return plan.version.find('-') == std::string::npos ? "changelog.gz" : "changelog.Debian.gz";
}

std::string debCopyrightText(const DebPlan& plan) {
    std::string text = plan.appName + " " + plan.version + ", packaged by " + plan.maintainer + ".\n\nCopyright " +
                       plan.copyright + "\n";
    if (!plan.runtimeFolder.empty()) {
        text += "\nThe Java runtime in /" + debInstallFolder(plan) + "/" + plan.runtimeFolder +
                " is distributed under its own terms, which its legal folder holds.\n";
    }
    if (!plan.license.empty()) {
        text += "\nLicense:\n\n" + plan.license;
        if (plan.license.back() != '\n') text += "\n";
    }
    return text;
}

std::string debLintianOverridesText(const DebPlan& plan) {
    const std::string folder = debInstallFolder(plan);
    return "# The application is add-on software with its own Java runtime: it lives in its own\n"
           "# folder under /opt, as the file system hierarchy has it, and not in /usr.\n" +
           plan.package + ": dir-or-file-in-opt [" + folder +
           "/*]\n"
           "# The launcher carries its settings after its ELF image, which strip would cut off, and\n"
           "# the runtime's libraries are shipped as their vendor built them.\n" +
           plan.package + ": unstripped-binary-or-object [" + folder + "/*]\n";
}

std::string debChangelogDate(int64_t secondsSinceEpoch) {
    static const char* const weekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int64_t days = secondsSinceEpoch / 86400;
    int64_t seconds = secondsSinceEpoch % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    const char* weekday = weekdays[((days % 7) + 7) % 7];
    // Days since 1970-01-01 to the civil date, in 400-year eras that begin on 1 March.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d +0000", weekday, static_cast<int>(day),
                  months[month - 1], static_cast<long long>(year), static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}
