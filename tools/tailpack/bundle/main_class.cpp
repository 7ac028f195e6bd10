#include "tools/tailpack/bundle/main_class.h"

#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/bundle/manifest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kVersionsFolder[] = "META-INF/versions/";

std::string classFilePath(const std::string& dottedName) {
    std::string path = dottedName;
    for (char& c : path) c = c == '.' ? '/' : c;
    return path + ".class";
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

bool findManifestMainClass(JarShelf* shelf, const std::vector<fs::path>& classPath, std::string* mainClass,
                           fs::path* jar, std::string* error) {
    std::vector<fs::path> searched;
    for (const fs::path& entry : classPath) {
        std::error_code code;
        if (fs::is_directory(entry, code)) continue;
        const JarContents* contents = nullptr;
        if (!jarContents(shelf, entry, &contents, error)) return false;
        searched.push_back(entry);
        const std::string name = manifestMainClass(contents->manifest);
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

bool checkMainClass(JarShelf* shelf, const std::vector<fs::path>& classPath, const std::string& dottedName,
                    fs::path* holder, std::string* error) {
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
        const JarContents* contents = nullptr;
        if (!jarContents(shelf, entry, &contents, error)) return false;
        if (holdsClassFile(contents->entryNames, dottedName)) {
            *holder = entry;
            return true;
        }
    }
    return fail(
        error, "the main class " + dottedName + " is not in the class path: no " + path + " in " + pathList(classPath));
}
