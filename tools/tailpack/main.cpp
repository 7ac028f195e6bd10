// The packaging tool: writes, reads and bundles the launcher's wrapper tail.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/tailpack/cli/tool.h"
#include "tools/tailpack/commands/command_table.h"

int main(int argc, char** argv) {
    // The commands report their failures through results; this only keeps an
    // exhausted allocator or a library fault from ending the tool without a word.
    try {
        return runTool(toolCommands(), std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "tailpack: %s\n", fault.what());
        return kExitFailed;
    }
}
