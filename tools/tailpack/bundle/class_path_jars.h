// The application's class path as the bundle copies it: the --jar entries,
// then the jars and folders their manifests' Class-Path attributes name, each
// at a place in the application folder where the JVM, reading the copied
// manifest, finds it again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/bundle/jar_contents.h"

struct ClassPathItem {
    std::filesystem::path source;  // the jar or folder copied
    std::string place;             // under the application folder, "/" between components
    std::string reason;            // empty for a --jar entry; else which jar's Class-Path named it
    bool jarFolder = false;        // a folder of jars without class files: its jars go on the class path
    bool absolute = false;         // named by an absolute Class-Path entry, copied to kAbsoluteClassPathFolder
};

// Whether `folder` is a folder of jars rather than a class folder: it holds
// .jar files directly and no class file anywhere.
bool isJarFolder(const std::filesystem::path& folder);

// The jars directly in `folder`, by name, and whether `folder` could be read;
// a folder of the application's jars as jpackage's --input takes it.
bool jarsInFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>* jars, std::string* error);

// The folder under the application folder that takes the jars a Class-Path
// names by an absolute path: the manifest's path leads outside the
// distribution, so the copy goes on the start file's class path.
constexpr const char* kAbsoluteClassPathFolder = "class-path";

// Adds to `items` (the --jar entries at their places) every entry that a
// jar's Class-Path names, the added jars' own too: a relative entry at its
// place beside the copied jar, an absolute one in kAbsoluteClassPathFolder
// under its file name. A file already in the list is not added again; an
// entry that does not exist is passed over (as java does) with a line in
// `notes`. False with a reason for an entry that leads out of the
// application folder or takes a place another file holds.
//
// The copied jar's manifest still names an absolute entry's original, and
// the JVM searches a jar's Class-Path right after the jar wherever the
// original exists (the machine that made the bundle, or one with another
// version of the package): the copies of absolute entries come first in
// `items`, so that the classes they hold are the distribution's own.
bool addManifestClassPath(JarShelf* shelf, std::vector<ClassPathItem>* items, std::vector<std::string>* notes,
                          std::string* error);
