#include "tools/tailpack/cli/tool.h"

#include <cstdio>

#include "tools/tailpack/cli/help_text.h"

namespace {

// The project's version, set in the top-level CMakeLists.txt.
constexpr const char* kToolVersion = TAILPACK_VERSION;

// The column where a command's summary starts.
constexpr size_t kSummaryColumn = 33;

const char kToolIntroduction[] =
    "Usage: tailpack COMMAND [arguments]\n"
    "\n"
    "Packs a built launcher (Windows launcher.exe or the Linux launcher) for an application.\n"
    "\n"
    "Commands:\n";

const char kToolClosing[] =
    "\n"
    "`tailpack COMMAND --help` describes each command; `tailpack --version` prints the version.\n"
    "An argument @FILE stands for the lines of FILE, one argument per line (empty lines skipped;\n"
    "@@TEXT for an argument that begins with @). A value that looks like an option is given as\n"
    "--NAME=VALUE. Exit codes: 0 done, 2 bad usage, 1 any other failure; a run ended by Ctrl-C,\n"
    "SIGTERM or SIGHUP removes what it had half written and ends by that signal.\n"
    "Order for a signed Windows launcher: stamp, write (or bundle), then sign; the installer is signed last.\n";

const Command* findCommand(const std::vector<Command>& commands, const std::string& name) {
    for (const Command& command : commands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace

std::string toolHelpText(const std::vector<Command>& commands) {
    std::string text = kToolIntroduction;
    for (const Command& command : commands) {
        text += helpEntry(std::string(command.name) + " " + command.synopsis, command.summary, kSummaryColumn);
    }
    return text + kToolClosing;
}

int runTool(const std::vector<Command>& commands, const std::vector<std::string>& given) {
    std::vector<std::string> args;
    std::string error;
    if (!expandArgumentFiles(given, &args, &error)) {
        std::fprintf(stderr, "tailpack: %s\n", error.c_str());
        return kExitUsage;
    }
    if (args.empty()) {
        std::fputs("tailpack: no command given (see tailpack --help)\n", stderr);
        return kExitUsage;
    }
    const std::string name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(toolHelpText(commands).c_str(), stdout);
        return kExitDone;
    }
    if (name == "--version") {
        std::printf("tailpack %s\n", kToolVersion);
        return kExitDone;
    }
    const Command* command = findCommand(commands, name);
    if (command == nullptr) {
        std::vector<std::string> names;
        for (const Command& known : commands) names.push_back(known.name);
        const std::string nearest = nearestName(name, names);
        const std::string suggestion = nearest.empty() ? "see tailpack --help" : "did you mean " + nearest + "?";
        std::fprintf(stderr, "tailpack: unknown command %s (%s)\n", name.c_str(), suggestion.c_str());
        return kExitUsage;
    }
    args.erase(args.begin());
    return command->run(*command, args);
}
