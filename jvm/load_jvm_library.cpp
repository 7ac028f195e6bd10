#include "jvm/load_jvm_library.h"

#include <string>
#include <vector>

#include "diag/log.h"
#include "diag/log_lines.h"
#include "diag/paths.h"
#include "diag/short_path.h"
#include "diag/system_error.h"
#include "jvm/library_machine.h"
#include "platform/open_handles.h"
#include "platform/platform.h"

namespace {

bool libraryFilePresent(const std::string& path) {
    return static_cast<bool>(OpenFile(platform().openFile(path.c_str(), false)));
}

// Only decides the "Located DLL" line: the loads below run the same way
// whatever the probes found.
void probeLibraries(const TargetConventions& target) {
    const char* const* variants = target.vmLibraryVariants;
    std::string probe = joinPath(variants[0], target.vmLibraryFile, target.pathStyle);
    bool found = fileExists(probe);
    if (!found) {
        probe = joinPath(variants[1], target.vmLibraryFile, target.pathStyle);
        found = fileExists(probe);
    }
    if (found) logMessage(logline::kLocatedLibrary, probe.c_str());
}

// The runtime's own C++ runtime, where its library folder holds it: once
// loaded, every later import of these names in the process resolves to them.
// Silent, as the VM library's own loading decides the launch.
void preloadRuntimeLibraries(const std::string& libraryFolder, const TargetConventions& target) {
    for (const char* const* name = target.vmRuntimeLibraries; *name != nullptr; ++name) {
        std::string path = joinPath(libraryFolder, *name, target.pathStyle);
        if (libraryFilePresent(path)) platform().loadLibrary(path.c_str(), libraryFolder.c_str());
    }
}

// HotSpot finds its own home from its module path, read in the system code
// page into a MAX_PATH buffer, and the system hands it the path the library
// was loaded by: a library whose path that cannot hold is loaded by its short
// form. A path with nothing there is left for the load to fail on.
void* loadByNarrowPath(const std::string& libraryPath, const std::string& libraryFolder) {
    std::string loadPath = libraryPath;
    if (platform().pathExists(libraryPath.c_str())) {
        loadPath = pathForNarrowReader(libraryPath, NarrowReader::codePageMaxPath);
    }
    return platform().loadLibrary(loadPath.c_str(), libraryFolder.c_str());
}

void* loadFromLibraryFolder(const std::string& libraryFolder, const TargetConventions& target) {
    const char* const* variants = target.vmLibraryVariants;
    const PathStyle style = target.pathStyle;
    std::string libraryPath = buildJvmLibraryPath(libraryFolder, variants[0], target.vmLibraryFile, style);
    const std::string secondPath = buildJvmLibraryPath(libraryFolder, variants[1], target.vmLibraryFile, style);
    std::vector<std::string> failed;
    // The server library first, always: in a runtime with only bin\client
    // (JDK 8's 32-bit one) its failed load is reported once before the
    // client library loads, so the log says which variant was missing.
    void* library = loadByNarrowPath(libraryPath, libraryFolder);
    if (library == nullptr) {
        reportLibraryError(logline::kUtilsComponent, logline::kLoadLibraryOperation);
        failed.push_back(libraryPath);
        libraryPath = secondPath;
        library = loadByNarrowPath(libraryPath, libraryFolder);
    }
    if (library != nullptr) {
        logMessage(logline::kLibraryLoaded, libraryPath.c_str());
    } else {
        reportLibraryError(logline::kUtilsComponent, logline::kLoadLibraryOperation);
        failed.push_back(libraryPath);
        logMessage(logline::kLibraryNotLoaded);
    }
    // After the lines parents parse: a runtime for the wrong processor width
    // otherwise shows only as "not a valid application".
    for (const std::string& path : failed) reportForeignLibraryMachine(path, target);
    return library;
}

}  // namespace

void* loadJvmLibrary(const std::string& runtimeFolder, const TargetConventions& target) {
    // Looked up first, as the system's own entry may be missing altogether.
    const bool dllDirectory = platform().dllDirectorySupported();

    std::string libraryFolder = joinPath(runtimeFolder, target.vmLibraryFolder, target.pathStyle);
    logMessage(logline::kBinFolder, libraryFolder.c_str());

    // The VM library's own dependencies are found from its folder while it loads.
    std::string savedDirectory;
    const bool haveSavedDirectory = platform().currentDirectory(&savedDirectory);
    platform().setCurrentDirectory(libraryFolder.c_str());
    if (dllDirectory) platform().setDllDirectory(libraryFolder.c_str());

    probeLibraries(target);
    preloadRuntimeLibraries(libraryFolder, target);
    void* library = loadFromLibraryFolder(libraryFolder, target);

    // The DLL search directory stays the library folder for the life of the
    // process: a library the VM loads later by its full path from there (a
    // JNI library such as awt.dll) imports its companions of that folder
    // (msvcp120.dll), as it would beside java.exe, and the current directory
    // stays out of the search. The current directory itself goes back, as
    // relative class-path entries are resolved against it.
    if (haveSavedDirectory) platform().setCurrentDirectory(savedDirectory.c_str());
    return library;
}
