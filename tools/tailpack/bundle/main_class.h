// The application's main class: taken from a jar's manifest when none is
// given, and looked up in the class path when one is, so that a misspelled
// class is refused by the tool rather than by the launcher at its start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/bundle/jar_contents.h"

// The class name in dotted form: "com/acme/App" gives "com.acme.App".
std::string dottedClassName(const std::string& name);

// The Main-Class of a manifest's main section (continuation lines joined),
// or empty when it names none.
std::string manifestMainClass(const std::string& manifest);

// Whether the entry names of a jar hold the class file of `dottedName`, at
// its own path or under META-INF/versions/N/ of a multi-release jar.
bool holdsClassFile(const std::vector<std::string>& entryNames, const std::string& dottedName);

// The Main-Class of the first jar file of the class path whose manifest
// names one, and that jar; false with a reason when none does or a jar
// cannot be read. Folders are class folders and have no manifest.
bool findManifestMainClass(JarShelf* shelf, const std::vector<std::filesystem::path>& classPath, std::string* mainClass,
                           std::filesystem::path* jar, std::string* error);

// Whether a jar or class folder of the class path holds the class, and the
// first that does (`holder`); false with a reason that names the class file
// and the entries searched.
bool checkMainClass(JarShelf* shelf, const std::vector<std::filesystem::path>& classPath, const std::string& dottedName,
                    std::filesystem::path* holder, std::string* error);
