#include <cstdio>

#include "tools/tailpack/commands.h"

int reportFailure(const char* command, const std::string& message, int code) {
    std::fprintf(stderr, "tailpack %s: %s\n", command, message.c_str());
    return code;
}
