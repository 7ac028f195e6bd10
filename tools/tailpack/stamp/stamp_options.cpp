#include "tools/tailpack/stamp/stamp_options.h"

#include <system_error>

#include "formats/failure.h"
#include "formats/ico/ico_file.h"
#include "tools/tailpack/files/file_io.h"

namespace {

struct StampOption {
    const char* option;  // without its dashes
    const char* key;     // the version string's key
    const char* help;
};

const StampOption kStampOptions[] = {
    {"product-name", "ProductName", "ProductName, at most 40 characters"},
    {"file-description", "FileDescription", "FileDescription, at most 100 characters"},
    {"product-version", "ProductVersion", "ProductVersion, at most 11 characters; see below"},
    {"file-version", "FileVersion", "FileVersion, at most 11 characters; see below"},
    {"company-name", "CompanyName", "CompanyName, at most 40 characters"},
    {"legal-copyright", "LegalCopyright", "LegalCopyright, at most 40 characters"},
    {"original-filename", "OriginalFilename", "OriginalFilename, at most 40 characters"},
    {"internal-name", "InternalName", "InternalName, at most 40 characters"},
};

const char kIconOption[] = "icon";

}  // namespace

OptionGroup stampOptionGroup() {
    OptionGroup group{"Identity of the Windows launcher (its version block and icon):",
                      {},
                      "Each value replaces the blanks the launcher's build left for it and may be as long as that "
                      "slot.\n"
                      "A --file-version or --product-version that is a dotted number of up to four parts, each at "
                      "most\n"
                      "65535 (3.1.4.1592), also sets the binary version that Explorer's Details tab shows; any other\n"
                      "text sets only the string, and a line says so.\n"};
    for (const StampOption& option : kStampOptions) group.rules.push_back(valueOption(option.option, "V", option.help));
    group.rules.push_back(valueOption(kIconOption, "APP.ico",
                                      "the icon Explorer shows: replaces icon group 1000 and its images with every "
                                      "image of APP.ico (any sizes and depths, PNG images included)"));
    return group;
}

bool hasStampOptions(const ParsedArguments& parsed) {
    for (const StampOption& option : kStampOptions) {
        if (hasOption(parsed, option.option)) return true;
    }
    return hasOption(parsed, kIconOption);
}

bool stampRequest(const ParsedArguments& parsed, StampRequest* request, std::string* error) {
    *request = StampRequest{};
    for (const StampOption& option : kStampOptions) {
        if (hasOption(parsed, option.option))
            request->values.push_back({option.key, optionValue(parsed, option.option)});
    }
    request->replaceIcon = hasOption(parsed, kIconOption);
    if (!request->replaceIcon) return true;
    // A file far beyond any icon is refused from its size, before it is read.
    const std::string path = optionValue(parsed, kIconOption);
    std::error_code code;
    const uintmax_t size = std::filesystem::file_size(path, code);
    std::string reason;
    if (!code && !checkIcoFileSize(size, &reason)) return fail(error, path + ": " + reason);
    return readFileBytes(path, &request->icon, error);
}
