// `tailpack show`: the wrapper tail of a file, as the launcher reads it.
#include <cstdio>

#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/wrapper/wrapper_view.h"

namespace {

const char kDescription[] =
    "Prints the wrapper tail of FILE as the launcher reads it: the ten fields (with the launcher's\n"
    "own scan and reader, so a too-long value shows the shift the launcher would see), then the\n"
    "further strings up to the signature's certificate table or the end of the file. Control bytes\n"
    "show as \\xHH.\n";

struct ShowArguments {
    std::string file;
    bool json = false;
};

CommandHelp describeShow(ShowArguments* args) {
    return {kDescription,
            {{"",
              {flagOption("json", &args->json,
                          "print one JSON object instead: offset, kind, signed, fields (by name), extra, padding (zero "
                          "bytes after the last string) and warnings; each value is given as its UTF-8 text (null "
                          "where its bytes are not UTF-8), and once more as its bytes in hex, under fields_hex and "
                          "extra_hex")},
              ""}},
            "A file without a tail is reported on standard error with exit code 1.\n",
            {{"FILE", &args->file}}};
}

int runShow(const ShowArguments& args) {
    std::string error;
    std::vector<unsigned char> bytes;
    if (!readFileBytes(args.file, &bytes, &error)) return reportFailure("show", error, kExitFailed);
    TailView view = viewTail(bytes);
    if (!view.found) {
        return reportFailure("show", args.file + " carries no wrapper tail (no marker found)", kExitFailed);
    }
    std::string text = args.json ? formatTailJson(view) : formatTailText(view);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
}

}  // namespace

CommandHelp showCommandHelp() { return describedHelp(describeShow); }

int runShowCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeShow, runShow);
}
