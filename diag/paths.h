// Path helpers. The pure ones take the path style, so that both systems' rules
// are tested on any host; the others use the running system's style.
#pragma once

#include <string>

#include "target/target_conventions.h"

// Appends one component: in the Windows style every "/" of both strings turns
// into "\" first; a separator is added unless the base already ends in one (an
// empty base receives one, so the result begins with it).
std::string joinPath(const std::string& base, const std::string& component, PathStyle style);

// A copy of `base` with `name` joined on.
std::string buildPath(const std::string& base, const std::string& name, PathStyle style);

// folder, variant and the VM library's file name joined in that order.
std::string buildJvmLibraryPath(const std::string& folder, const std::string& variant, const std::string& libraryFile,
                                PathStyle style);

// The path cut at its last separator ("\" or "/" by style; the Windows style
// does not count "/"): the separator itself is dropped, and a path without
// one gives the empty string.
std::string parentDir(const std::string& path, PathStyle style);

// The folder that holds `path`: parentDir, except that a root keeps its
// separator. In the Windows style a drive's root is "X:\" (also after the
// "\\?\" prefix), never the drive-relative "X:", which names that drive's
// current folder; in the POSIX style the root is "/", not the empty string.
std::string folderHolding(const std::string& path, PathStyle style);

// Windows: at least 3 characters and either two separators or "?:" and a
// separator at the start, "/" counting as "\" (as the system takes it).
// POSIX: begins with "/".
bool isAbsolutePath(const std::string& path, PathStyle style);

// An absolute path unchanged; any other joined onto `currentDir`.
std::string absolutePathIn(const std::string& path, const std::string& currentDir, PathStyle style);

// absolutePathIn against the process's current directory. When that cannot be
// read the path is returned unchanged.
std::string absolutePath(const std::string& path, PathStyle style);

// Whether the path lies inside a bin folder: a case-sensitive search for
// "/bin/", and in the Windows style also for "\bin\", anywhere in the path.
bool containsBinFolder(const std::string& path, PathStyle style);

// Whether the file can be opened for reading (a folder cannot); logs the answer.
bool fileExists(const std::string& path);
