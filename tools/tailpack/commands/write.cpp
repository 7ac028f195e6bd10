// `tailpack write`: a copy of the launcher with a wrapper tail.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/wrapper/wrapper_options.h"

namespace fs = std::filesystem;

namespace {

const char kDescription[] =
    "Writes a copy of LAUNCHER (the Windows or the Linux launcher) to OUT with a wrapper tail:\n"
    "the marker, the ten fields in the launcher's order and the --extra strings. A Windows image\n"
    "is padded with zero bytes to a multiple of 8, where a signing tool puts its table: write the\n"
    "tail first, sign afterwards. LAUNCHER is never changed; OUT is written through a temporary\n"
    "file beside it (OUT.tailpack-PID-N.tmp), synced to the disk and renamed into place, so it is\n"
    "left as it was on any failure or interruption; the next run for OUT removes a temporary that\n"
    "a killed run left. For a Windows launcher, a field value with non-ASCII characters gets a\n"
    "warning: the launcher logs field values in the system code page.\n"
    "\n"
    "Refused (exit code 1): a value the launcher would not read back unchanged (a NUL byte, or\n"
    "one reaching its field's limit), an input that already carries a tail (see --replace), a\n"
    "signed Windows image (see --strip-signature), and an input that is not a launcher of an\n"
    "expected kind or has unknown data after its image (see --force).\n";

struct WriteArguments {
    std::string launcher;
    std::string out;
    WriteRequest request;
};

CommandHelp describeWrite(WriteArguments* args) {
    return {kDescription, tailOptionGroups(&args->request), "", {{"LAUNCHER", &args->launcher}, {"OUT", &args->out}}};
}

int runWrite(const WriteArguments& args) {
    if (args.out.empty()) return reportFailure("write", "OUT is empty", kExitUsage);
    const fs::path input = args.launcher;
    const fs::path output = args.out;

    std::string error;
    std::vector<unsigned char> bytes;
    if (!readFileBytes(input, &bytes, &error)) return reportFailure("write", error, kExitFailed);
    std::error_code code;
    if (fs::exists(output, code) && fs::equivalent(input, output, code)) {
        return reportFailure("write", "OUT is LAUNCHER itself; the input is never changed, name another file",
                             kExitFailed);
    }
    std::vector<unsigned char> written;
    if (!planWrite(bytes, args.request, &written, &error)) return reportFailure("write", error, kExitFailed);
    warnAboutWindowsFieldBytes("write", args.request, isWindowsLauncher(bytes));
    const fs::perms permissions = fs::status(input, code).permissions() | kOwnerPermissions;
    removeLeftovers("write", output);
    if (!writeFileAtomically(output, written, permissions, &error)) return reportFailure("write", error, kExitFailed);
    std::printf("tailpack write: %s written (%zu bytes)\n", output.string().c_str(), written.size());
    return kExitDone;
}

}  // namespace

CommandHelp writeCommandHelp() { return describedHelp(describeWrite); }

int runWriteCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeWrite, runWrite);
}
