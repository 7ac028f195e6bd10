// `tailpack stamp`: the application's identity in the Windows launcher's version block and icon.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "formats/pe_image.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/stamp/stamp_options.h"

namespace {

const char kDescription[] =
    "Writes the application's identity into the Windows launcher FILE and saves the\n"
    "result as OUT (which may be FILE): the given names in its version block, the\n"
    "binary version numbers, with --icon its icon, and with --console or --gui the\n"
    "program kind Windows starts it as (the PE Subsystem). Names and numbers are written\n"
    "in place. A new icon rarely fits the old one's room, so the resource section is\n"
    "rebuilt: as a new last section (the old one stays, renamed .oldrsrc) or, when it\n"
    "is already the last, where it is; the headers follow. Bytes after the image (a\n"
    "wrapper tail) are kept after its new end. The CheckSum is refreshed. Stamp before\n"
    "writing the tail, and sign last: a signed file is refused. OUT is written through\n"
    "a temporary file beside it, as `tailpack write` writes its OUT.\n";

int usageError(const std::string& message) {
    return reportFailure("stamp", message + " (see tailpack stamp --help)", kExitUsage);
}

int failure(const std::string& message) { return reportFailure("stamp", message, kExitFailed); }

struct StampArguments {
    std::string file;
    std::string out;
    StampOptions identity;
    bool console = false;
    bool gui = false;
};

CommandHelp describeStamp(StampArguments* args) {
    return {kDescription,
            {stampOptionGroup(&args->identity),
             {"Program kind (the PE Subsystem):",
              {flagOption("console", &args->console,
                          "make it the console launcher (Windows CUI) of a command-line tool: in a console its "
                          "standard streams are the console's, cmd waits for it and sees its exit code, and Ctrl+C "
                          "reaches the Java VM; started from Explorer it gets a console of its own"),
               flagOption("gui", &args->gui,
                          "make it the windowless launcher (Windows GUI) again, the launcher's own kind")},
              ""}},
            "Exit codes: 0 written, 1 failed (OUT untouched), 2 wrong usage.\n",
            {{"FILE", &args->file}, {"OUT", &args->out}}};
}

int runStamp(const StampArguments& args) {
    if (args.out.empty()) return usageError("OUT is empty");
    if (args.console && args.gui) return usageError("--console and --gui exclude each other");
    if (!hasStampOptions(args.identity) && !args.console && !args.gui) return usageError("no value to stamp");

    const std::filesystem::path file = args.file;
    const std::filesystem::path out = args.out;
    std::string error;
    StampRequest request;
    if (!stampRequest(args.identity, &request, &error)) return failure(error);
    if (args.console) request.subsystem = kSubsystemWindowsConsole;
    if (args.gui) request.subsystem = kSubsystemWindowsGui;
    std::vector<unsigned char> bytes;
    if (!readFileBytes(file, &bytes, &error)) return failure(error);
    std::vector<unsigned char> stamped;
    std::vector<std::string> notes;
    if (!planStamp(bytes, request, &stamped, &notes, &error)) return failure(file.string() + ": " + error);
    // The stamped launcher keeps the source's permissions: it is still to be run.
    std::error_code code;
    std::filesystem::perms permissions = std::filesystem::status(file, code).permissions();
    if (code) permissions = kOwnerPermissions;
    removeLeftovers("stamp", out);
    if (!writeFileAtomically(out, stamped, permissions, &error)) return failure(error);
    for (const std::string& note : notes) std::printf("tailpack stamp: %s\n", note.c_str());
    return kExitDone;
}

}  // namespace

CommandHelp stampCommandHelp() { return describedHelp(describeStamp); }

int runStampCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeStamp, runStamp);
}
