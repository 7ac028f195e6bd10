#include "tools/tailpack/stamp_command.h"

#include <cstdio>

// Stands in until the command itself lands.
int runStampCommand(int, char**) {
    std::fputs("tailpack stamp: not built yet\n", stderr);
    return 1;
}
