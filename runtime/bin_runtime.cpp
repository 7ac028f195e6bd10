#include "runtime/bin_runtime.h"

#include "diag/paths.h"
#include "platform/open_handles.h"
#include "platform/platform.h"

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool namedBin(const std::string& name, PathStyle style) {
    if (style == PathStyle::posix) return name == "bin";
    if (name.size() != 3) return false;
    return lowerAscii(name[0]) == 'b' && lowerAscii(name[1]) == 'i' && lowerAscii(name[2]) == 'n';
}

bool holdsVmLibrary(const std::string& runtimeFolder, const TargetConventions& target) {
    std::string libraryFolder = joinPath(runtimeFolder, target.vmLibraryFolder, target.pathStyle);
    for (const char* variant : target.vmLibraryVariants) {
        std::string path = buildJvmLibraryPath(libraryFolder, variant, target.vmLibraryFile, target.pathStyle);
        if (OpenFile(platform().openFile(path.c_str(), false))) return true;
    }
    return false;
}

}  // namespace

bool standsInRuntimeBin(const std::string& executablePath, const TargetConventions& target,
                        std::string* runtimeFolder) {
    const PathStyle style = target.pathStyle;
    std::string ownFolder = parentDir(executablePath, style);
    std::string above = folderHolding(ownFolder, style);  // a runtime at a drive's root is "X:\\"
    // The name after the separator where parentDir cut (the Windows style
    // cuts at "\" only), or the whole text when there is none.
    size_t cut = ownFolder.rfind(style == PathStyle::windows ? '\\' : '/');
    std::string name = cut == std::string::npos ? ownFolder : ownFolder.substr(cut + 1);
    if (!namedBin(name, style) || !holdsVmLibrary(above, target)) return false;
    *runtimeFolder = above;
    return true;
}
