#include "tools/tailpack/desktop/package_tree.h"

#include <fstream>
#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/files/copy_tree.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/program_run.h"
#include "tools/tailpack/files/temporary_output.h"

namespace fs = std::filesystem;

bool makePackageFolder(const fs::path& path, std::string* error) {
    std::error_code code;
    if (fs::is_directory(path, code)) return true;
    if (!makePackageFolder(path.parent_path(), error)) return false;
    if (!fs::create_directory(path, code) && !code) return true;
    if (!code) fs::permissions(path, kProgramPermissions, code);
    return !code || fail(error, "cannot create " + path.string() + ": " + code.message());
}

bool writePackageText(const fs::path& path, const std::string& text, fs::perms permissions, std::string* error) {
    return makePackageFolder(path.parent_path(), error) &&
           writeNewFile(path, std::vector<unsigned char>(text.begin(), text.end()), permissions, error);
}

bool runPackageTool(const std::vector<std::string>& args, const char* package, ProgramResult* result,
                    std::string* error) {
    return runToSuccess({args[0], package, lastLineSaid, {}}, args, result, error);
}

bool writePackageCompressed(const fs::path& path, const std::string& text, const fs::path& scratch,
                            std::string* error) {
    if (!writePackageText(scratch, text, kReadablePermissions, error)) return false;
    ProgramResult result;
    if (!runPackageTool({"gzip", "-9nc", "--", scratch.string()}, "gzip", &result, error)) return false;
    std::error_code code;
    fs::remove(scratch, code);
    return makePackageFolder(path.parent_path(), error) &&
           writeNewFile(path, std::vector<unsigned char>(result.output.begin(), result.output.end()),
                        kReadablePermissions, error);
}

bool isSharedLibraryName(const std::string& name) {
    const size_t at = name.find(".so");
    if (at == std::string::npos || at == 0) return false;
    const std::string rest = name.substr(at + 3);
    return rest.empty() || (rest[0] == '.' && rest.find_first_not_of("0123456789.") == std::string::npos);
}

bool copyPackageDistribution(const fs::path& dist, const DistributionListing& listing, const PackageIdentity& identity,
                             const fs::path& root, bool librariesArePrograms, std::string* error) {
    const fs::path folder = root / packageInstallFolder(identity);
    if (!makePackageFolder(folder, error)) return false;
    for (const std::string& relative : listing.folders) {
        if (!makePackageFolder(folder / relative, error)) return false;
    }
    for (const std::string& relative : listing.files) {
        stopIfInterrupted();
        const fs::path target = folder / relative;
        std::error_code code;
        const bool program =
            (fs::status(dist / relative, code).permissions() & fs::perms::owner_exec) != fs::perms::none ||
            (librariesArePrograms && isSharedLibraryName(fs::path(relative).filename().string()));
        if (!copyFile(dist / relative, target, error)) return false;
        fs::permissions(target, program ? kProgramPermissions : kReadablePermissions, code);
        if (code) return fail(error, "cannot set the permissions of " + target.string() + ": " + code.message());
    }
    return true;
}

bool checkPackageEntry(const std::string& relative, std::string* error) {
    return relative.find_first_of("\n\r\\") == std::string::npos ||
           fail(error, "the distribution's entry \"" + relative + "\" holds a line break or a backslash");
}

bool isElfFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

bool writePackageMenuAndManual(const PackageIdentity& identity, const std::vector<unsigned char>& icon,
                               const fs::path& root, const fs::path& scratch, std::string* error) {
    // A command-line tool's package has no menu entry, and so no icon.
    if (identity.menuEntry && (!writePackageText(root / packageDesktopPath(identity), packageDesktopEntryText(identity),
                                                 kReadablePermissions, error) ||
                               (!identity.associations.empty() &&
                                !writePackageText(root / packageMimePath(identity), packageMimeInfoText(identity),
                                                  kReadablePermissions, error)) ||
                               !makePackageFolder((root / packageIconPath(identity)).parent_path(), error) ||
                               !writeNewFile(root / packageIconPath(identity), icon, kReadablePermissions, error))) {
        return false;
    }
    return writePackageCompressed(root / packageManPagePath(identity), packageManPageText(identity), scratch, error);
}
