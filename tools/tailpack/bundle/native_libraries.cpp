#include "tools/tailpack/bundle/native_libraries.h"

#include <algorithm>
#include <system_error>

#include "formats/failure.h"
#include "runtime/start_arguments.h"
#include "tools/tailpack/bundle/bundle_plan.h"
#include "tools/tailpack/files/windows_names.h"

namespace fs = std::filesystem;

bool isNativeLibraryName(const std::string& name, bool windows) {
    if (windows) return name.size() > 4 && lowerCase(name.substr(name.size() - 4)) == ".dll";
    const size_t so = name.find(".so");
    if (so == 0 || so == std::string::npos) return false;
    // libx.so, or a versioned libx.so.1.2
    const size_t end = so + 3;
    if (end == name.size()) return true;
    if (name[end] != '.') return false;
    for (size_t i = end; i < name.size(); ++i) {
        if (name[i] != '.' && (name[i] < '0' || name[i] > '9')) return false;
    }
    return true;
}

bool findNativeLibraries(const std::vector<fs::path>& given, bool windows, std::vector<fs::path>* libraries,
                         std::string* error) {
    const char* kind = windows ? "a .dll" : "a .so";
    for (const fs::path& entry : given) {
        std::error_code code;
        if (fs::is_regular_file(entry, code)) {
            if (!isNativeLibraryName(entry.filename().string(), windows)) {
                return fail(error, "--native-library " + entry.string() + " is no native library (" + kind +
                                       " file) for this launcher");
            }
            libraries->push_back(entry);
            continue;
        }
        if (!fs::is_directory(entry, code))
            return fail(error, "--native-library " + entry.string() + " does not exist");
        std::vector<fs::path> found;
        fs::directory_iterator it(entry, code);
        for (fs::directory_iterator end; !code && it != end; it.increment(code)) {
            std::error_code kindCode;
            if (isNativeLibraryName(it->path().filename().string(), windows) &&
                fs::is_regular_file(it->path(), kindCode)) {
                found.push_back(it->path());
            }
        }
        if (code) return fail(error, "cannot read the folder " + entry.string() + ": " + code.message());
        if (found.empty()) {
            return fail(error, "--native-library " + entry.string() + " holds no native library (" + kind +
                                   " file) for this launcher");
        }
        std::sort(found.begin(), found.end());
        libraries->insert(libraries->end(), found.begin(), found.end());
    }
    for (size_t i = 0; i < libraries->size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const std::string a = (*libraries)[i].filename().string();
            const std::string b = (*libraries)[j].filename().string();
            if (windows ? lowerCase(a) == lowerCase(b) : a == b) {
                return fail(error, "two --native-library files share the name " + a + ": " + (*libraries)[j].string() +
                                       " and " + (*libraries)[i].string());
            }
        }
    }
    return true;
}

std::string nativeLibraryPathOption(const std::string& runtimeFolder, bool windows) {
    const char separator = windows ? '\\' : '/';
    return std::string("-Djava.library.path=") + kMasterFolderToken + separator + runtimeFolder + separator +
           launcherConventions(windows).vmLibraryFolder;
}
