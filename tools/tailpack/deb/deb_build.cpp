#include "tools/tailpack/deb/deb_build.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "formats/failure.h"
#include "platform/tool_system.h"
#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/files/build_beside.h"
#include "tools/tailpack/files/copy_tree.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/program_run.h"
#include "tools/tailpack/files/temporary_output.h"
#include "tools/tailpack/files/tree_size.h"

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kFolderPermissions = kProgramPermissions;

// Creates the folder and those above it that are missing, each rwxr-xr-x whatever the umask makes of it.
bool makeFolder(const fs::path& path, std::string* error) {
    std::error_code code;
    if (fs::is_directory(path, code)) return true;
    if (!makeFolder(path.parent_path(), error)) return false;
    if (!fs::create_directory(path, code) && !code) return true;
    if (!code) fs::permissions(path, kFolderPermissions, code);
    return !code || fail(error, "cannot create " + path.string() + ": " + code.message());
}

bool writeText(const fs::path& path, const std::string& text, fs::perms permissions, std::string* error) {
    return makeFolder(path.parent_path(), error) &&
           writeNewFile(path, std::vector<unsigned char>(text.begin(), text.end()), permissions, error);
}

// Runs a program to its successful end; false with what it said otherwise.
bool runToEnd(const std::vector<std::string>& args, const char* package, ProgramResult* result, std::string* error) {
    return runToSuccess({args[0], package, lastLineSaid, {}}, args, result, error);
}

// The file compressed as Debian wants its documentation: gzip -9, no name or time inside.
bool writeCompressed(const fs::path& path, const std::string& text, const fs::path& scratch, std::string* error) {
    if (!writeText(scratch, text, kReadablePermissions, error)) return false;
    ProgramResult result;
    if (!runToEnd({"gzip", "-9nc", "--", scratch.string()}, "gzip", &result, error)) return false;
    std::error_code code;
    fs::remove(scratch, code);
    return makeFolder(path.parent_path(), error) &&
           writeNewFile(path, std::vector<unsigned char>(result.output.begin(), result.output.end()),
                        kReadablePermissions, error);
}

// Write: the distribution into ROOT/opt/PACKAGE, programs rwxr-xr-x and other files rw-r--r--.
bool copyDistribution(const DebInputs& inputs, const DistributionListing& listing, const fs::path& root,
                      std::string* error) {
    const fs::path folder = root / debInstallFolder(inputs.plan);
    if (!makeFolder(folder, error)) return false;
    for (const std::string& relative : listing.folders) {
        if (!makeFolder(folder / relative, error)) return false;
    }
    for (const std::string& relative : listing.files) {
        stopIfInterrupted();
        const fs::path target = folder / relative;
        std::error_code code;
        const bool program =
            (fs::status(inputs.dist / relative, code).permissions() & fs::perms::owner_exec) != fs::perms::none;
        if (!copyFile(inputs.dist / relative, target, error)) return false;
        fs::permissions(target, program ? kProgramPermissions : kReadablePermissions, code);
        if (code) return fail(error, "cannot set the permissions of " + target.string() + ": " + code.message());
    }
    return true;
}

// Whether a file begins with the ELF magic: the programs and libraries dpkg-shlibdeps reads.
bool isElfFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The libraries' packages the ELF files need, as dpkg-shlibdeps finds them. It
// reads debian/control from its working folder, and the DEBIAN folder of the
// package's tree tells it where $ORIGIN in a runtime's library paths lies.
bool findDepends(const fs::path& staging, const fs::path& root, const DistributionListing& listing,
                 const DebInputs& inputs, std::string* depends, std::string* error) {
    if (!writeText(staging / "debian" / "control",
                   "Source: " + inputs.plan.package + "\n\nPackage: " + inputs.plan.package + "\nArchitecture: any\n",
                   kReadablePermissions, error)) {
        return false;
    }
    std::vector<std::string> args = {"env", "-C", staging.string(), "dpkg-shlibdeps", "-O", "--ignore-missing-info"};
    const size_t fixed = args.size();
    for (const std::string& relative : listing.files) {
        const fs::path file = root / debInstallFolder(inputs.plan) / relative;
        if (isElfFile(file)) args.push_back(file.string());
    }
    std::string found;
    if (args.size() > fixed) {
        ProgramResult result;
        if (!runToEnd(args, "dpkg-dev", &result, error)) return false;
        const std::string key = "shlibs:Depends=";
        const size_t at = result.output.find(key);
        if (at != std::string::npos) {
            found = result.output.substr(at + key.size());
            found = found.substr(0, found.find('\n'));
        }
    }
    *depends = found;
    for (const std::string& extra : inputs.extraDepends) *depends += (depends->empty() ? "" : ", ") + extra;
    return true;
}

// DEBIAN/md5sums, for dpkg --verify and debsums: "HASH  PATH" a file.
bool writeMd5sums(const fs::path& root, std::string* error) {
    std::vector<std::string> files;
    std::error_code code;
    for (fs::recursive_directory_iterator entries(root, code); !code && entries != fs::recursive_directory_iterator();
         entries.increment(code)) {
        const std::string relative = entries->path().lexically_relative(root).generic_string();
        if (relative.compare(0, 6, "DEBIAN") == 0) {
            entries.disable_recursion_pending();
            continue;
        }
        if (entries->is_regular_file(code)) files.push_back(relative);
    }
    if (code) return fail(error, "cannot list " + root.string() + ": " + code.message());
    std::string sums;
    const size_t chunk = 500;  // paths per md5sum, well inside the system's limit on arguments
    for (size_t first = 0; first < files.size(); first += chunk) {
        std::vector<std::string> args = {"env", "-C", root.string(), "md5sum", "--"};
        for (size_t i = first; i < files.size() && i < first + chunk; ++i) args.push_back(files[i]);
        ProgramResult result;
        if (!runToEnd(args, "coreutils", &result, error)) return false;
        sums += result.output;
    }
    return writeText(root / "DEBIAN" / "md5sums", sums, kReadablePermissions, error);
}

// Installed-Size, in KiB, counted as dpkg-gencontrol does: each file rounded up, each folder one.
uint64_t installedKibibytes(const fs::path& root) {
    uint64_t total = 0;
    std::error_code code;
    for (fs::recursive_directory_iterator entries(root, code); !code && entries != fs::recursive_directory_iterator();
         entries.increment(code)) {
        if (entries->path().lexically_relative(root).generic_string() == "DEBIAN") {
            entries.disable_recursion_pending();
            continue;
        }
        total += entries->is_regular_file(code) ? (entries->file_size(code) + 1023) / 1024 : 1;
    }
    return total;
}

// Write: every file of the package into ROOT, the control files last.
bool assemble(DebInputs* inputs, const DistributionListing& listing, const fs::path& staging, const fs::path& root,
              std::string* error) {
    DebPlan& plan = inputs->plan;
    if (!makeFolder(root / "DEBIAN", error) || !copyDistribution(*inputs, listing, root, error)) return false;
    plan.runtimeFolder = runtimeFolderOf(inputs->dist, listing, false);
    const fs::path doc = root / debDocFolder(plan);
    const fs::path scratch = staging / "scratch";
    // A command-line tool's package has no menu entry, and so no icon.
    if (plan.menuEntry &&
        (!writeText(root / debDesktopPath(plan), debDesktopEntryText(plan), kReadablePermissions, error) ||
         (!plan.associations.empty() &&
          !writeText(root / debMimePath(plan), debMimeInfoText(plan), kReadablePermissions, error)) ||
         !makeFolder((root / debIconPath(plan)).parent_path(), error) ||
         !writeNewFile(root / debIconPath(plan), inputs->icon, kReadablePermissions, error))) {
        return false;
    }
    if (!writeText(root / debCommandPath(plan), debCommandText(plan), kProgramPermissions, error) ||
        !writeCompressed(root / debManPagePath(plan), debManPageText(plan), scratch, error) ||
        !writeText(doc / "copyright", debCopyrightText(plan), kReadablePermissions, error) ||
        !writeCompressed(doc / debChangelogName(plan), debChangelogText(plan, debChangelogDate(inputs->date)), scratch,
                         error) ||
        !writeText(root / debOverridesPath(plan), debLintianOverridesText(plan), kReadablePermissions, error)) {
        return false;
    }
    if (!findDepends(staging, root, listing, *inputs, &plan.depends, error)) return false;
    plan.installedKibibytes = installedKibibytes(root);
    return writeMd5sums(root, error) &&
           writeText(root / "DEBIAN" / "control", debControlText(plan), kReadablePermissions, error);
}

}  // namespace

bool writePackage(DebInputs* inputs, const DistributionListing& listing, const std::string& dpkgDeb,
                  std::string* error) {
    const auto build = [&](const fs::path& staging, fs::path* packed, std::string* reason) {
        const fs::path root = staging / "root";
        if (!makeFolder(root, reason) || !assemble(inputs, listing, staging, root, reason)) return false;
        std::printf("tailpack deb: packing %s with %s (dpkg-deb)\n",
                    megabytes(inputs->plan.installedKibibytes * 1024).c_str(), inputs->compressor.c_str());
        std::fflush(stdout);
        *packed = staging / "package.deb";
        ProgramResult result;
        return runToEnd({dpkgDeb, "--root-owner-group", "-Z" + inputs->compressor, "--build", root.string(),
                         packed->string()},
                        "dpkg", &result, reason) &&
               syncPath(packed->string(), reason);
    };
    return buildBesideOut(inputs->out, build, error);
}
