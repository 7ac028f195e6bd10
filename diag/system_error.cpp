#include "diag/system_error.h"

#include "diag/log.h"

void logSystemError(const char* component, const char* operation, const SystemError& error) {
    const char* text = error.hasText ? error.text.c_str() : "unknown error";
    logMessage("[%s] %s failed with error %d: %s\n", component, operation, static_cast<int>(error.code), text);
}

void reportSystemError(const char* component, const char* operation) {
    logSystemError(component, operation, platform().lastError());
}

void reportLibraryError(const char* component, const char* operation) {
    logSystemError(component, operation, platform().lastLibraryError());
}
