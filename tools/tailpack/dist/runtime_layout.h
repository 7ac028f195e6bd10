// Where a distribution's launcher looks inside the runtime folder beside it,
// and what would make it take another folder for the runtime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Paths under a runtime folder where the launcher looks for the VM library,
// in its order.
std::vector<std::string> vmLibraryCandidates(bool windows);

// Whether the VM library `library` (its bytes; `path` under the runtime
// folder) suits a Windows launcher for `launcherMachine`: false with the
// reason when it is a library for the other processor, which the launcher
// cannot load. A file that is no Windows image for a processor this check
// knows passes; the launcher reports it when it tries to load it.
bool checkVmLibraryMachine(uint16_t launcherMachine, const std::string& path, const std::vector<unsigned char>& library,
                           std::string* error);

// Whether a path holds a bin folder as the launcher's test sees it, which
// would make the launcher take the folder above its own for the runtime.
bool pathHasBinFolder(const std::string& path, bool windows);
