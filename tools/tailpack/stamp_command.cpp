#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/tailpack/arguments.h"
#include "tools/tailpack/commands.h"
#include "tools/tailpack/file_io.h"
#include "tools/tailpack/version_stamp.h"

namespace {

struct StampOption {
    const char* option;  // without its dashes
    const char* key;
};

const StampOption kStampOptions[] = {
    {"product-name", "ProductName"},           {"file-description", "FileDescription"},
    {"product-version", "ProductVersion"},     {"file-version", "FileVersion"},
    {"company-name", "CompanyName"},           {"legal-copyright", "LegalCopyright"},
    {"original-filename", "OriginalFilename"}, {"internal-name", "InternalName"},
};

const char kUsage[] =
    "Usage: tailpack stamp FILE OUT [--product-name V] [--file-description V]\n"
    "                      [--product-version V] [--file-version V] [--company-name V]\n"
    "                      [--legal-copyright V] [--original-filename V] [--internal-name V]\n"
    "\n"
    "Writes the given names into the version block of the Windows launcher FILE and\n"
    "saves the result as OUT (which may be FILE). Each value replaces the blanks the\n"
    "launcher's build left for it and may be as long as that slot: 40 characters,\n"
    "FileDescription 100, FileVersion and ProductVersion 11. Nothing else in the\n"
    "file changes but its CheckSum. Stamp before writing the tail, and sign last:\n"
    "a signed file is refused. OUT is written through a temporary file beside it, as\n"
    "`tailpack write` writes its OUT.\n"
    "\n"
    "Exit codes: 0 written, 1 failed (OUT untouched), 2 wrong usage.\n";

int usageError(const std::string& message) {
    return reportFailure("stamp", message + " (see tailpack stamp --help)", kExitUsage);
}

int failure(const std::string& message) { return reportFailure("stamp", message, kExitFailed); }

}  // namespace

int runStampCommand(const std::vector<std::string>& args) {
    std::vector<OptionRule> rules;
    for (const StampOption& option : kStampOptions) rules.push_back({option.option, true, false});
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(args, rules, &parsed, &error)) return usageError(error);
    if (parsed.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (parsed.positionals.size() != 2) return usageError("expected FILE and OUT");
    if (parsed.positionals[1].empty()) return usageError("OUT is empty");
    std::vector<StampValue> values;
    for (const StampOption& option : kStampOptions) {
        if (hasOption(parsed, option.option)) values.push_back({option.key, optionValue(parsed, option.option)});
    }
    if (values.empty()) return usageError("no value to stamp");

    const std::filesystem::path file = parsed.positionals[0];
    const std::filesystem::path out = parsed.positionals[1];
    std::vector<unsigned char> bytes;
    if (!readFileBytes(file, &bytes, &error)) return failure(error);
    if (!stampVersionStrings(&bytes, values, &error)) return failure(file.string() + ": " + error);
    // The stamped launcher keeps the source's permissions: it is still to be run.
    std::error_code code;
    std::filesystem::perms permissions = std::filesystem::status(file, code).permissions();
    if (code) permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    removeLeftovers("stamp", out);
    if (!writeFileAtomically(out, bytes, permissions, &error)) return failure(error);
    return kExitDone;
}
