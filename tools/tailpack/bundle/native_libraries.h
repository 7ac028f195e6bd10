// The application's own native libraries (JNI), which the bundle carries in
// the runtime's library folder (lib/ on Linux, bin/ on Windows): where the
// JDK keeps its own and where jlink puts a module's, so that a distribution
// starts on a machine without the package they come from (Debian's
// libopenjfx-jni for JavaFX's module jars, which hold none).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Whether a file name is a native library's for the launcher's system: a
// .so (with or without a version after it) for Linux, a .dll for Windows.
bool isNativeLibraryName(const std::string& name, bool windows);

// The library files of the --native-library entries: a file as it is, a
// folder as the libraries directly in it, by name. False with a reason for
// an entry that does not exist, a file or folder that is no library or holds
// none, and two libraries of one name.
bool findNativeLibraries(const std::vector<std::filesystem::path>& given, bool windows,
                         std::vector<std::filesystem::path>* libraries, std::string* error);

// The JVM option that names the runtime folder's library folder as
// java.library.path, through the master folder's token. JavaFX searches
// java.library.path for its libraries before the runtime's own folder, and
// the machine's (Debian's names /usr/lib/<arch>/jni) may hold another
// version's, which would be loaded instead and may not match the classes.
std::string nativeLibraryPathOption(const std::string& runtimeFolder, bool windows);
