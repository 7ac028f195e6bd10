#include "tools/tailpack/stamp_command.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/pe/pe_certificate.h"
#include "tools/pe/pe_checksum.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_resources.h"
#include "tools/pe/utf16_text.h"
#include "tools/tailpack/arguments.h"
#include "tools/tailpack/commands.h"
#include "tools/tailpack/file_io.h"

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
    "a signed file is refused.\n"
    "\n"
    "Exit codes: 0 written, 1 failed (OUT untouched), 2 wrong usage.\n";

bool fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

int usageError(const std::string& message) {
    return reportFailure("stamp", message + " (see tailpack stamp --help)", kExitUsage);
}

int failure(const std::string& message) { return reportFailure("stamp", message, kExitFailed); }

}  // namespace

bool stampVersionStrings(std::vector<unsigned char>* file, const std::vector<StampValue>& values, std::string* error) {
    PeImage image;
    std::string reason;
    if (!readPeImage(*file, &image, &reason)) return fail(error, "not a PE image (" + reason + ")");
    if (certificateTable(image).present) {
        return fail(error,
                    "the file is signed, and stamping would break its signature; stamp the unsigned launcher, "
                    "then write the tail, then sign");
    }
    std::vector<PeResource> resources;
    if (!readPeResources(*file, image, &resources, &reason)) return fail(error, "bad resource tree (" + reason + ")");
    std::vector<VersionString> strings;
    for (const PeResource* resource : findResources(resources, kResourceVersion)) {
        VersionInfo info;
        if (!readVersionInfo(*file, *resource, &info, &reason))
            return fail(error, "bad version block (" + reason + ")");
        strings.insert(strings.end(), info.strings.begin(), info.strings.end());
    }
    if (strings.empty()) return fail(error, "the file has no version strings to stamp");

    // Everything is checked before the first write, so that a refusal leaves the bytes as they were.
    struct Write {
        uint32_t offset;
        std::u16string text;
    };
    std::vector<Write> writes;
    for (const StampValue& value : values) {
        std::u16string text;
        if (!utf16FromUtf8(value.value, &text)) return fail(error, "the " + value.key + " value is not valid UTF-8");
        bool found = false;
        for (const VersionString& slot : strings) {
            if (utf8FromUtf16(slot.key) != value.key) continue;
            found = true;
            if (text.size() > slot.slotUnits) {
                return fail(error, value.key + " \"" + value.value + "\" is " + std::to_string(text.size()) +
                                       " characters long; its slot holds " + std::to_string(slot.slotUnits));
            }
            writes.push_back({slot.valueOffset, text + std::u16string(slot.slotUnits - text.size(), u' ')});
        }
        if (!found) return fail(error, "the version block has no " + value.key + " string");
    }
    for (const Write& write : writes) {
        for (size_t i = 0; i < write.text.size(); ++i) {
            (*file)[write.offset + 2 * i] = static_cast<unsigned char>(write.text[i] & 0xFF);
            (*file)[write.offset + 2 * i + 1] = static_cast<unsigned char>(write.text[i] >> 8);
        }
    }
    refreshPeChecksum(*file, image);
    return true;
}

int runStampCommand(int argc, char** argv) {
    std::vector<OptionRule> rules;
    for (const StampOption& option : kStampOptions) rules.push_back({option.option, true, false});
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(std::vector<std::string>(argv, argv + argc), rules, &parsed, &error)) return usageError(error);
    if (parsed.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (parsed.positionals.size() != 2) return usageError("expected FILE and OUT");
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
    if (!writeFileAtomically(out, bytes, permissions, &error)) return failure(error);
    return kExitDone;
}
