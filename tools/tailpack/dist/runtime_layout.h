// Where a distribution's launcher looks inside the runtime folder beside it,
// and what would make it take another folder for the runtime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Paths under a runtime folder where the launcher looks for the VM library,
// in its order.
std::vector<std::string> vmLibraryCandidates(bool windows);

// What the launcher needs, in words for a refusal: "the 64-bit Windows
// launcher needs a Windows x64 Java runtime" for a Windows launcher of
// `machine`, "the Linux launcher needs a Linux Java runtime" otherwise.
std::string runtimeNeed(bool windows, uint16_t machine);

// The refusal of a runtime for the other system, which holds the other
// system's VM library `library` and none of the launcher's own: it names the
// runtime's system and what the launcher needs, and where a runtime for it
// comes from (no --force: such a distribution can never start).
std::string foreignRuntimeReason(const std::string& runtime, bool windows, uint16_t machine,
                                 const std::string& library);

// Whether the VM library `library` (its bytes; `path` under the runtime
// folder) suits a Windows launcher for `launcherMachine`: false with the
// reason when it is a library for the other processor, which the launcher
// cannot load (no --force hint: the distribution could never start). A file that is no Windows image for a processor
// this check knows passes; the launcher reports it when it tries to load it.
bool checkVmLibraryMachine(uint16_t launcherMachine, const std::string& path, const std::vector<unsigned char>& library,
                           std::string* error);

// Whether a path holds a bin folder as the launcher's test sees it, which
// would make the launcher take the folder above its own for the runtime.
bool pathHasBinFolder(const std::string& path, bool windows);
