// Removal of an environment variable from the C runtimes in the process.
#pragma once

#include <cstddef>

// Removes the `count` variables `names` (UTF-8) from the launcher's own C
// runtime and from every C runtime a VM library may bring that is already
// loaded. Each C runtime keeps its own copy of the environment, made when it
// started, which getenv reads; a removal from the process environment alone
// does not reach those copies.
void win32RemoveFromLoadedCRuntimes(const char* const* names, size_t count);
