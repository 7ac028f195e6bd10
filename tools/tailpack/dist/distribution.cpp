#include "tools/tailpack/dist/distribution.h"

#include <algorithm>
#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/dist/runtime_layout.h"
#include "tools/tailpack/dist/start_record.h"
#include "tools/tailpack/files/file_io.h"

namespace fs = std::filesystem;

bool readDistributionRecord(const fs::path& dist, bool windows, StartScriptPlan* command, std::string* error) {
    std::error_code code;
    if (!fs::is_directory(dist, code)) return fail(error, dist.string() + " is not a folder");
    const fs::path record = dist / kStartCommandFileName;
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!readFileBytes(record, &bytes, &reason)) {
        return fail(error, reason + "; DIST must be a distribution made by tailpack bundle");
    }
    if (!parseStartCommand(std::string(bytes.begin(), bytes.end()), command, &reason)) {
        return fail(error, record.string() + ": " + reason);
    }
    if (command->windows != windows) {
        return fail(error, dist.string() + " is a distribution for " + (command->windows ? "Windows" : "Linux") +
                               ", not for " + (windows ? "Windows" : "Linux"));
    }
    return checkStartScriptPlan(*command, &reason) || fail(error, record.string() + ": " + reason);
}

bool listDistribution(const fs::path& dist, const std::string& packager, const EntryCheck& check,
                      DistributionListing* listing, std::string* error) {
    std::error_code code;
    fs::recursive_directory_iterator entries(dist, code);
    for (; !code && entries != fs::recursive_directory_iterator(); entries.increment(code)) {
        const fs::directory_entry& entry = *entries;
        const std::string relative = entry.path().lexically_relative(dist).generic_string();
        if (!check(relative, error)) return false;
        const fs::file_status status = entry.symlink_status(code);
        if (fs::is_symlink(status)) {
            return fail(error, relative + " is a link; bundle copies what links lead to, and so must " + packager);
        }
        if (fs::is_directory(status)) {
            listing->folders.push_back(relative);
        } else if (fs::is_regular_file(status)) {
            if (relative == kStartCommandFileName) continue;
            listing->files.push_back(relative);
            listing->bytes += entry.file_size(code);
        } else {
            return fail(error, relative + " is neither a file nor a folder");
        }
    }
    if (code) return fail(error, "cannot list " + dist.string() + ": " + code.message());
    std::sort(listing->folders.begin(), listing->folders.end());
    std::sort(listing->files.begin(), listing->files.end());
    return true;
}

std::string runtimeFolderOf(const fs::path& dist, const DistributionListing& listing, bool windows) {
    std::error_code code;
    for (const std::string& folder : listing.folders) {
        if (folder.find('/') != std::string::npos) continue;
        for (const std::string& library : vmLibraryCandidates(windows)) {
            if (fs::is_regular_file(dist / folder / library, code)) return folder;
        }
    }
    return "";
}
