// What the bundle reads of a jar: the names of its entries, its manifest and
// its module descriptor. A run reads each jar once and keeps what it read,
// however many steps ask (the main class, the main jar's attributes, the
// Class-Path, the module path), so that no entry is inflated twice: a jar
// whose manifest inflates to 64 MiB costs one inflation, not one a step.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A named module's descriptor, in a modular jar or an exploded module's folder.
constexpr const char kModuleDescriptorName[] = "module-info.class";

struct JarContents {
    std::filesystem::path path;             // as first asked for
    std::vector<std::string> entryNames;    // in the central directory's order
    std::string manifest;                   // META-INF/MANIFEST.MF (its letters in any case); empty when none
    bool modular = false;                   // it holds module-info.class
    std::vector<unsigned char> descriptor;  // module-info.class, when it could be read
    std::string descriptorProblem;          // why it could not; read only for a jar on the module path
};

// The jars a run has read, by their real paths: a jar named twice, or
// through a link, is read once.
struct JarShelf {
    std::map<std::string, JarContents> jars;
};

// The contents of the jar file `jar`, read into `shelf` the first time it is
// asked for; false with a reason when the jar is no zip archive, a damaged
// one, or its manifest cannot be read.
bool jarContents(JarShelf* shelf, const std::filesystem::path& jar, const JarContents** contents, std::string* error);
