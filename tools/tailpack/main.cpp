// The packaging tool: writes, reads and bundles the launcher's wrapper tail.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/tailpack/commands.h"

namespace {

const char kToolHelp[] =
    "Usage: tailpack COMMAND [arguments]\n"
    "\n"
    "Packs a built launcher (Windows launcher.exe or the Linux launcher) for an application.\n"
    "\n"
    "Commands:\n"
    "  write LAUNCHER OUT [options]   write a copy of LAUNCHER with a wrapper tail\n"
    "  show FILE [--json]             print the wrapper tail as the launcher reads it\n"
    "  bundle LAUNCHER OUT [options]  lay out a distribution: launcher, runtime, settings, jars, start script\n"
    "  stamp FILE OUT [options]       write the application's names, version numbers and icon into the Windows\n"
    "                                 launcher\n"
    "\n"
    "`tailpack COMMAND --help` describes each command. Exit codes: 0 done, 2 bad usage, 1 any other failure.\n"
    "Order for a signed Windows launcher: stamp, write (or bundle), then sign.\n";

int dispatch(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("tailpack: no command given (see tailpack --help)\n", stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kToolHelp, stdout);
        return kExitDone;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "write") return runWriteCommand(args);
    if (command == "show") return runShowCommand(args);
    if (command == "bundle") return runBundleCommand(args);
    if (command == "stamp") return runStampCommand(args);
    std::fprintf(stderr, "tailpack: unknown command %s (see tailpack --help)\n", command.c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // The commands report their failures through results; this only keeps an
    // exhausted allocator or a library fault from ending the tool without a word.
    try {
        return dispatch(argc, argv);
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "tailpack: %s\n", fault.what());
        return kExitFailed;
    }
}
