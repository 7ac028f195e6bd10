#include "tools/tailpack/bundle/class_path_jars.h"

#include <algorithm>
#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/bundle/manifest.h"

namespace fs = std::filesystem;

namespace {

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code code;
    return fs::equivalent(a, b, code);
}

bool hasExtension(const fs::path& path, const char* extension) {
    std::string text = path.extension().string();
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text == extension;
}

}  // namespace

bool isJarFolder(const fs::path& folder) {
    std::vector<fs::path> jars;
    std::string ignored;
    if (!jarsInFolder(folder, &jars, &ignored) || jars.empty()) return false;
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, code), end;
         !code && it != end; it.increment(code)) {
        if (hasExtension(it->path(), ".class")) return false;
    }
    return true;
}

bool jarsInFolder(const fs::path& folder, std::vector<fs::path>* jars, std::string* error) {
    std::error_code code;
    fs::directory_iterator it(folder, code);
    if (code) return fail(error, "cannot read the folder " + folder.string() + ": " + code.message());
    std::vector<fs::path> found;
    for (fs::directory_iterator end; !code && it != end; it.increment(code)) {
        std::error_code kind;
        if (hasExtension(it->path(), ".jar") && fs::is_regular_file(it->path(), kind)) found.push_back(it->path());
    }
    if (code) return fail(error, "cannot read the folder " + folder.string() + ": " + code.message());
    std::sort(found.begin(), found.end());
    jars->insert(jars->end(), found.begin(), found.end());
    return true;
}

bool addManifestClassPath(JarShelf* shelf, std::vector<ClassPathItem>* items, std::vector<std::string>* notes,
                          std::string* error) {
    // The list grows while it is read: a jar added is read in its turn.
    for (size_t i = 0; i < items->size(); ++i) {
        const ClassPathItem jar = (*items)[i];
        std::error_code code;
        if (!fs::is_regular_file(jar.source, code)) continue;
        const JarContents* contents = nullptr;
        std::vector<ClassPathEntry> entries;
        std::string reason;
        if (!jarContents(shelf, jar.source, &contents, error)) return false;
        if (!parseClassPath(manifestAttribute(contents->manifest, "Class-Path"), &entries, &reason)) {
            return fail(error, jar.source.string() + ": " + reason);
        }
        for (const ClassPathEntry& entry : entries) {
            ClassPathItem item;
            item.source = entry.absolute ? fs::path(entry.path) : jar.source.parent_path() / entry.path;
            item.reason = "the Class-Path of " + jar.source.filename().string();
            if (!fs::exists(item.source, code)) {
                notes->push_back("the Class-Path entry " + entry.text + " of " + jar.source.string() +
                                 " does not exist; left out, as java leaves it out");
                continue;
            }
            bool held = false;
            for (const ClassPathItem& other : *items) held = held || sameFile(other.source, item.source);
            if (held) continue;
            item.absolute = entry.absolute;
            if (entry.absolute) {
                item.place = std::string(kAbsoluteClassPathFolder) + "/" + fs::path(entry.path).filename().string();
            } else if (!classPathPlace(jar.place, entry.path, &item.place)) {
                return fail(error, "the Class-Path entry " + entry.text + " of " + jar.source.string() +
                                       " leads out of the application folder; give the jar it names with --jar");
            }
            for (const ClassPathItem& other : *items) {
                // One place, or one inside a folder copied whole.
                const auto under = [](const std::string& inner, const std::string& outer) {
                    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                           inner[outer.size()] == '/';
                };
                if (other.place == item.place || under(item.place, other.place) || under(other.place, item.place)) {
                    return fail(error, "app/" + other.place + " would hold both " + other.source.string() + " and " +
                                           item.source.string() + " (named by " + item.reason + ")");
                }
            }
            items->push_back(item);
        }
    }
    std::stable_partition(items->begin(), items->end(), [](const ClassPathItem& item) { return item.absolute; });
    return true;
}
