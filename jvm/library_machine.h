// Why a VM library of another machine does not load: a runtime for the wrong
// processor type fails with the system's "not a valid application" error,
// which does not say that the launcher and the runtime only differ in width.
#pragma once

#include <string>

#include "target/target_conventions.h"

// Writes one line naming the library and its machine, and the runtime this
// launcher needs, when the file at `libraryPath` is a PE image built for
// another machine than the target's VM library. Writes nothing when it is
// not a PE image, cannot be read, matches, or the target checks no machine.
void reportForeignLibraryMachine(const std::string& libraryPath, const TargetConventions& target);
