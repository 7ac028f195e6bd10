#include "tools/tailpack/deb/deb_build.h"

#include <cstdio>
#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/desktop/package_tree.h"
#include "tools/tailpack/dist/distribution.h"
#include "tools/tailpack/files/build_beside.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/temporary_output.h"
#include "tools/tailpack/files/tree_size.h"

namespace fs = std::filesystem;

namespace {

// The libraries' packages the ELF files need, as dpkg-shlibdeps finds them. It
// reads debian/control from its working folder, and the DEBIAN folder of the
// package's tree tells it where $ORIGIN in a runtime's library paths lies.
bool findDepends(const fs::path& staging, const fs::path& root, const DistributionListing& listing,
                 const DebInputs& inputs, std::string* depends, std::string* error) {
    if (!writePackageText(
            staging / "debian" / "control",
            "Source: " + inputs.plan.package + "\n\nPackage: " + inputs.plan.package + "\nArchitecture: any\n",
            kReadablePermissions, error)) {
        return false;
    }
    std::vector<std::string> args = {"env", "-C", staging.string(), "dpkg-shlibdeps", "-O", "--ignore-missing-info"};
    const size_t fixed = args.size();
    for (const std::string& relative : listing.files) {
        const fs::path file = root / packageInstallFolder(inputs.plan) / relative;
        if (isElfFile(file)) args.push_back(file.string());
    }
    std::string found;
    if (args.size() > fixed) {
        ProgramResult result;
        if (!runPackageTool(args, "dpkg-dev", &result, error)) return false;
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
        if (!runPackageTool(args, "coreutils", &result, error)) return false;
        sums += result.output;
    }
    return writePackageText(root / "DEBIAN" / "md5sums", sums, kReadablePermissions, error);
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
    if (!makePackageFolder(root / "DEBIAN", error) ||
        !copyPackageDistribution(inputs->dist, listing, plan, root, false, error))
        return false;
    plan.runtimeFolder = runtimeFolderOf(inputs->dist, listing, false);
    const fs::path doc = root / packageDocFolder(plan);
    const fs::path scratch = staging / "scratch";
    if (!writePackageMenuAndManual(plan, inputs->icon, root, scratch, error) ||
        !writePackageText(root / packageCommandPath(plan), debCommandText(plan), kProgramPermissions, error) ||
        !writePackageText(doc / "copyright", packageCopyrightText(plan), kReadablePermissions, error) ||
        !writePackageCompressed(doc / debChangelogName(plan), debChangelogText(plan, debChangelogDate(inputs->date)),
                                scratch, error) ||
        !writePackageText(root / debOverridesPath(plan), debLintianOverridesText(plan), kReadablePermissions, error)) {
        return false;
    }
    if (!findDepends(staging, root, listing, *inputs, &plan.depends, error)) return false;
    plan.installedKibibytes = installedKibibytes(root);
    return writeMd5sums(root, error) &&
           writePackageText(root / "DEBIAN" / "control", debControlText(plan), kReadablePermissions, error);
}

}  // namespace

bool writePackage(DebInputs* inputs, const DistributionListing& listing, const std::string& dpkgDeb,
                  std::string* error) {
    const auto build = [&](const fs::path& staging, fs::path* packed, std::string* reason) {
        const fs::path root = staging / "root";
        if (!makePackageFolder(root, reason) || !assemble(inputs, listing, staging, root, reason)) return false;
        std::printf("tailpack deb: packing %s with %s (dpkg-deb)\n",
                    megabytes(inputs->plan.installedKibibytes * 1024).c_str(), inputs->compressor.c_str());
        std::fflush(stdout);
        *packed = staging / "package.deb";
        ProgramResult result;
        return runPackageTool({dpkgDeb, "--root-owner-group", "-Z" + inputs->compressor, "--build", root.string(),
                               packed->string()},
                              "dpkg", &result, reason) &&
               syncPath(packed->string(), reason);
    };
    return buildBesideOut(inputs->out, build, error);
}
