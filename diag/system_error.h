// One log line for a failed system call.
#pragma once

#include "platform/platform.h"

// Logs "[component] operation failed with error CODE: TEXT" for the calling
// thread's last error; call it directly after the failed call. The system's
// text is kept as it is (with its own line break); "unknown error" stands in
// when the system has none.
void reportSystemError(const char* component, const char* operation);

// The same for a library that failed to load (dlerror's text on POSIX).
void reportLibraryError(const char* component, const char* operation);

// The line for an error already taken.
void logSystemError(const char* component, const char* operation, const SystemError& error);
