// A named module's descriptor (module-info.class) as far as the bundle needs
// it: the module's name and its main class, so that `--module MOD` finds the
// jar that holds MOD and the class to start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tailpack/bundle/jar_contents.h"

// One module of a module path: a modular jar, or an exploded module folder.
struct ModuleEntry {
    std::filesystem::path path;
    std::string name;
    std::string mainClass;  // the descriptor's, else the jar manifest's Main-Class; dotted; may be empty
    std::vector<std::string>
    requires;  // the modules its descriptor requires, static ones too
};

// The module name, the ModuleMainClass (dotted; empty when the descriptor
// names none) and the requires of a module-info.class; false with a reason
// for bytes that are no module descriptor.
bool readModuleDescriptor(const std::vector<unsigned char>& classFile, ModuleEntry* module, std::string* error);

// The module of a modular jar (its descriptor at the jar's root), added to
// `modules`; nothing for another jar. False with a reason when the jar or its
// descriptor cannot be read.
bool readJarModule(JarShelf* shelf, const std::filesystem::path& jar, std::vector<ModuleEntry>* modules,
                   std::string* error);

// The named modules of the --module-path entries: each entry a modular jar,
// an exploded module (a folder with module-info.class) or a folder of such
// jars and folders. Jars without a descriptor (automatic modules) are passed
// over. False with a reason when an entry cannot be read.
bool findModules(JarShelf* shelf, const std::vector<std::filesystem::path>& modulePath,
                 std::vector<ModuleEntry>* modules, std::string* error);
