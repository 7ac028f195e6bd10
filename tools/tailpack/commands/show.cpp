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

}  // namespace

CommandHelp showCommandHelp() {
    return {kDescription,
            {{"",
              {flagOption("json",
                          "print one JSON object instead: offset, kind, signed, fields (by name), extra, padding (zero "
                          "bytes after the last string) and warnings; each value is given as its UTF-8 text (null "
                          "where its bytes are not UTF-8), and once more as its bytes in hex, under fields_hex and "
                          "extra_hex")},
              ""}},
            "A file without a tail is reported on standard error with exit code 1.\n"};
}

int runShowCommand(const Command& command, const std::vector<std::string>& args) {
    ParsedArguments parsed;
    std::string error;
    if (!parseCommandArguments(command, args, &parsed, &error)) return reportFailure("show", error, kExitUsage);
    if (parsed.help) return printCommandHelp(command);
    if (parsed.positionals.size() != 1)
        return reportFailure("show", "expected FILE (see tailpack show --help)", kExitUsage);
    const std::string& path = parsed.positionals[0];
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, &bytes, &error)) return reportFailure("show", error, kExitFailed);
    TailView view = viewTail(bytes);
    if (!view.found) return reportFailure("show", path + " carries no wrapper tail (no marker found)", kExitFailed);
    std::string text = hasOption(parsed, "json") ? formatTailJson(view) : formatTailText(view);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
}
