#include "tools/tailpack/bundle/manifest.h"

#include "formats/failure.h"

namespace {

char lowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLetters(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerLetter(a[i]) != lowerLetter(other[i])) return false;
    }
    return true;
}

// The main section's lines: they end in CR LF, LF or CR, one that begins with
// a blank continues the one before, and the section ends at an empty line.
std::vector<std::string> mainSectionLines(const std::string& manifest) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < manifest.size()) {
        size_t end = manifest.find_first_of("\r\n", at);
        if (end == std::string::npos) end = manifest.size();
        const std::string line = manifest.substr(at, end - at);
        at = end + (manifest.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (line.empty()) break;
        if (line[0] == ' ' && !lines.empty()) {
            lines.back() += line.substr(1);
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t from = text.find_first_not_of(" \t", at);
        if (from == std::string::npos) break;
        size_t to = text.find_first_of(" \t", from);
        if (to == std::string::npos) to = text.size();
        out.push_back(text.substr(from, to - from));
        at = to;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerLetter(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool percentDecoded(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

}  // namespace

std::string manifestAttribute(const std::string& manifest, const char* name) {
    for (const std::string& line : mainSectionLines(manifest)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !sameLetters(line.substr(0, colon), name)) continue;
        const std::string value = line.substr(colon + 1);
        const size_t from = value.find_first_not_of(" \t");
        const size_t to = value.find_last_not_of(" \t");
        return from == std::string::npos ? std::string() : value.substr(from, to - from + 1);
    }
    return std::string();
}

bool manifestJvmOptions(const std::string& manifest, std::vector<std::string>* options, std::string* error) {
    struct ModuleAttribute {
        const char* name;
        const char* option;
    };
    // As the java command turns them: each MODULE/PACKAGE opened or exported
    // to the class path's unnamed module.
    for (const ModuleAttribute& attribute :
         {ModuleAttribute{"Add-Opens", "--add-opens="}, ModuleAttribute{"Add-Exports", "--add-exports="}}) {
        for (const std::string& item : words(manifestAttribute(manifest, attribute.name))) {
            const size_t slash = item.find('/');
            if (slash == std::string::npos || slash == 0 || slash + 1 == item.size() ||
                item.find_first_of("/=,", slash + 1) != std::string::npos) {
                return fail(error, std::string("the manifest's ") + attribute.name + " holds \"" + item +
                                       "\", which is not MODULE/PACKAGE");
            }
            options->push_back(attribute.option + item + "=ALL-UNNAMED");
        }
    }
    const std::string access = manifestAttribute(manifest, "Enable-Native-Access");
    if (!access.empty()) {
        if (access != "ALL-UNNAMED") {
            return fail(error,
                        "the manifest's Enable-Native-Access is \"" + access + "\"; java takes only ALL-UNNAMED there");
        }
        options->push_back("--enable-native-access=ALL-UNNAMED");
    }
    return true;
}

std::vector<std::string> manifestAttributesNotHonoured(const std::string& manifest) {
    std::vector<std::string> names;
    for (const char* name : {"Launcher-Agent-Class", "SplashScreen-Image"}) {
        if (!manifestAttribute(manifest, name).empty()) names.push_back(name);
    }
    return names;
}

bool parseClassPath(const std::string& value, std::vector<ClassPathEntry>* entries, std::string* error) {
    for (const std::string& text : words(value)) {
        ClassPathEntry entry;
        entry.text = text;
        std::string rest = text;
        const size_t colon = rest.find(':');
        const size_t slash = rest.find('/');
        if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
            if (!sameLetters(rest.substr(0, colon), "file")) {
                return fail(error, "the Class-Path entry \"" + text +
                                       "\" is not a file: java reads only jars and folders named by a path");
            }
            rest = rest.substr(colon + 1);
            // file://host/... names a host; file:///path and file:/path the local root.
            if (rest.compare(0, 3, "///") == 0) {
                rest = rest.substr(2);
            } else if (rest.compare(0, 2, "//") == 0) {
                return fail(error, "the Class-Path entry \"" + text + "\" names a host");
            }
        }
        if (!percentDecoded(rest, &entry.path)) {
            return fail(error, "the Class-Path entry \"" + text + "\" holds a broken %-escape");
        }
        if (entry.path.empty()) continue;
        entry.absolute = entry.path[0] == '/';
        entries->push_back(entry);
    }
    return true;
}

bool classPathPlace(const std::string& jarPlace, const std::string& entryPath, std::string* place) {
    std::vector<std::string> parts;
    const size_t slash = jarPlace.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : jarPlace.substr(0, slash);
    for (const std::string* text : {&folder, &entryPath}) {
        size_t at = 0;
        while (at <= text->size()) {
            size_t end = text->find('/', at);
            if (end == std::string::npos) end = text->size();
            const std::string part = text->substr(at, end - at);
            at = end + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else {
                parts.push_back(part);
            }
        }
    }
    if (parts.empty()) return false;
    place->clear();
    for (const std::string& part : parts) *place += (place->empty() ? "" : "/") + part;
    return true;
}
