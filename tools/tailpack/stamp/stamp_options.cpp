#include "tools/tailpack/stamp/stamp_options.h"

#include <iterator>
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

}  // namespace

OptionGroup stampOptionGroup(StampOptions* options) {
    OptionGroup group{"Identity of the Windows launcher (its version block and icon):",
                      {},
                      "Each value replaces the blanks the launcher's build left for it and may be as long as that "
                      "slot.\n"
                      "A --file-version or --product-version that is a dotted number of up to four parts, each at "
                      "most\n"
                      "65535 (3.1.4.1592), also sets the binary version that Explorer's Details tab shows; any other\n"
                      "text sets only the string, and a line says so.\n"};
    options->values.resize(std::size(kStampOptions));
    for (size_t i = 0; i < std::size(kStampOptions); ++i) {
        group.rules.push_back(maybeOption(kStampOptions[i].option, "V", &options->values[i], kStampOptions[i].help));
    }
    group.rules.push_back(maybeOption("icon", "APP.ico", &options->icon,
                                      "the icon Explorer shows: replaces icon group 1000 and its images with every "
                                      "image of APP.ico (any sizes and depths, PNG images included)"));
    return group;
}

bool impliedStampValue(StampOptions* options, const std::string& option, const std::string& value) {
    options->values.resize(std::size(kStampOptions));
    for (size_t i = 0; i < std::size(kStampOptions); ++i) {
        if (option != kStampOptions[i].option) continue;
        if (!options->values[i]) options->values[i] = value;
        return true;
    }
    return false;
}

bool hasStampOptions(const StampOptions& options) {
    for (const std::optional<std::string>& value : options.values) {
        if (value) return true;
    }
    return options.icon.has_value();
}

bool stampRequest(const StampOptions& options, StampRequest* request, std::string* error) {
    *request = StampRequest{};
    for (size_t i = 0; i < options.values.size() && i < std::size(kStampOptions); ++i) {
        if (options.values[i]) request->values.push_back({kStampOptions[i].key, *options.values[i]});
    }
    request->replaceIcon = options.icon.has_value();
    if (!request->replaceIcon) return true;
    // A file far beyond any icon is refused from its size, before it is read.
    const std::string& path = *options.icon;
    std::error_code code;
    const uintmax_t size = std::filesystem::file_size(path, code);
    std::string reason;
    if (!code && !checkIcoFileSize(size, &reason)) return fail(error, path + ": " + reason);
    return readFileBytes(path, &request->icon, error);
}
