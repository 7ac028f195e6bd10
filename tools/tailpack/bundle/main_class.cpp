#include "tools/tailpack/bundle/main_class.h"

#include <system_error>

#include "formats/failure.h"
#include "formats/zip/zip_entries.h"
#include "tools/tailpack/bundle/manifest.h"
#include "tools/tailpack/files/file_io.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kManifestName[] = "META-INF/MANIFEST.MF";
constexpr const char kVersionsFolder[] = "META-INF/versions/";

bool sameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string classFilePath(const std::string& dottedName) {
    std::string path = dottedName;
    for (char& c : path) c = c == '.' ? '/' : c;
    return path + ".class";
}

bool readEntries(const fs::path& jar, std::vector<unsigned char>* bytes, std::vector<ZipEntry>* entries,
                 std::string* error) {
    std::string reason;
    if (!readFileBytes(jar, bytes, error)) return false;
    if (!readZipEntries(*bytes, entries, &reason))
        return fail(error, "cannot read the jar " + jar.string() + ": " + reason);
    return true;
}

std::string pathList(const std::vector<fs::path>& paths) {
    std::string list;
    for (const fs::path& path : paths) list += (list.empty() ? "" : ", ") + path.string();
    return list;
}

}  // namespace

std::string dottedClassName(const std::string& name) {
    std::string dotted = name;
    for (char& c : dotted) c = c == '/' ? '.' : c;
    return dotted;
}

std::string manifestMainClass(const std::string& manifest) { return manifestAttribute(manifest, "Main-Class"); }

bool readJarManifest(const fs::path& jar, std::string* manifest, std::string* error) {
    manifest->clear();
    std::vector<unsigned char> bytes;
    std::vector<ZipEntry> entries;
    if (!readEntries(jar, &bytes, &entries, error)) return false;
    for (const ZipEntry& item : entries) {
        if (!sameLetters(item.name, kManifestName)) continue;
        std::vector<unsigned char> text;
        std::string reason;
        if (!readZipEntry(bytes, item, &text, &reason)) {
            return fail(error, "cannot read the manifest of " + jar.string() + ": " + reason);
        }
        manifest->assign(text.begin(), text.end());
        return true;
    }
    return true;
}

bool holdsClassFile(const std::vector<std::string>& entryNames, const std::string& dottedName) {
    const std::string path = classFilePath(dottedName);
    const size_t prefix = sizeof kVersionsFolder - 1;
    for (const std::string& name : entryNames) {
        if (name == path) return true;
        if (name.size() <= prefix + path.size() || name.compare(0, prefix, kVersionsFolder) != 0) continue;
        const size_t slash = name.find('/', prefix);
        if (slash == std::string::npos || slash == prefix) continue;
        bool digits = true;
        for (size_t i = prefix; i < slash; ++i) digits = digits && name[i] >= '0' && name[i] <= '9';
        if (digits && name.compare(slash + 1, std::string::npos, path) == 0) return true;
    }
    return false;
}

bool findManifestMainClass(const std::vector<fs::path>& classPath, std::string* mainClass, fs::path* jar,
                           std::string* error) {
    std::vector<fs::path> searched;
    for (const fs::path& entry : classPath) {
        std::error_code code;
        if (fs::is_directory(entry, code)) continue;
        std::string manifest;
        if (!readJarManifest(entry, &manifest, error)) return false;
        searched.push_back(entry);
        const std::string name = manifestMainClass(manifest);
        if (!name.empty()) {
            *mainClass = dottedClassName(name);
            *jar = entry;
            return true;
        }
    }
    if (searched.empty())
        return fail(error, "--main-class is required: the class path holds no jar whose manifest could name it");
    return fail(error,
                "--main-class is required: no manifest names a Main-Class (searched " + pathList(searched) + ")");
}

bool checkMainClass(const std::vector<fs::path>& classPath, const std::string& dottedName, fs::path* holder,
                    std::string* error) {
    const std::string path = classFilePath(dottedName);
    for (const fs::path& entry : classPath) {
        std::error_code code;
        if (fs::is_directory(entry, code)) {
            if (fs::is_regular_file(entry / path, code)) {
                *holder = entry;
                return true;
            }
            continue;
        }
        std::vector<unsigned char> bytes;
        std::vector<ZipEntry> entries;
        if (!readEntries(entry, &bytes, &entries, error)) return false;
        std::vector<std::string> names;
        for (const ZipEntry& item : entries) names.push_back(item.name);
        if (holdsClassFile(names, dottedName)) {
            *holder = entry;
            return true;
        }
    }
    return fail(
        error, "the main class " + dottedName + " is not in the class path: no " + path + " in " + pathList(classPath));
}
