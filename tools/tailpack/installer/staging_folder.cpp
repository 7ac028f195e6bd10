#include "tools/tailpack/installer/staging_folder.h"

#include <system_error>

#include "formats/failure.h"

namespace fs = std::filesystem;

bool makeStagingFolder(const std::string& name, const std::vector<InstallerFile>& files, const fs::path& dist,
                       TemporaryGuard* guard, fs::path* folder, std::string* error) {
    std::error_code code;
    const fs::path base = fs::temp_directory_path(code);
    if (code) return fail(error, "no folder for temporary files: " + code.message());
    removeStaleTemporaries(base / name);
    *folder = temporarySibling(base / name);
    guard->track(*folder);
    if (!fs::create_directory(*folder, code) || !fs::create_directory(*folder / "files", code)) {
        return fail(error, "cannot create " + folder->string() + (code ? ": " + code.message() : ""));
    }
    const fs::path absoluteDist = fs::absolute(dist, code);
    for (const InstallerFile& file : files) {
        stopIfInterrupted();
        fs::create_symlink(absoluteDist / file.target, *folder / file.source, code);
        if (code)
            return fail(error, "cannot link " + file.target + " into " + folder->string() + ": " + code.message());
    }
    return true;
}
