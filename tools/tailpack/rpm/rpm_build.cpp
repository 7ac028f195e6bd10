#include "tools/tailpack/rpm/rpm_build.h"

#include <cstdio>
#include <system_error>

#include "formats/failure.h"
#include "platform/tool_system.h"
#include "tools/tailpack/desktop/package_tree.h"
#include "tools/tailpack/files/build_beside.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/program_run.h"
#include "tools/tailpack/files/tree_size.h"

namespace fs = std::filesystem;

namespace {

// Write: every file of the package into ROOT.
bool assemble(RpmInputs* inputs, const DistributionListing& listing, const fs::path& staging, const fs::path& root,
              std::string* error) {
    RpmPlan& plan = inputs->plan;
    if (!copyPackageDistribution(inputs->dist, listing, plan, root, true, error)) return false;
    plan.runtimeFolder = runtimeFolderOf(inputs->dist, listing, false);
    plan.tree = root.string();
    for (const std::string& relative : listing.files) {
        const std::string name = fs::path(relative).filename().string();
        if (isSharedLibraryName(name) && isElfFile(inputs->dist / relative)) plan.bundledLibraries.push_back(name);
    }
    if (!writePackageMenuAndManual(plan, inputs->icon, root, staging / "scratch", error) ||
        !writePackageText(root / rpmLicensePath(plan), packageCopyrightText(plan), kReadablePermissions, error) ||
        !makePackageFolder((root / packageCommandPath(plan)).parent_path(), error)) {
        return false;
    }
    // A link: the launcher finds its folder, its settings and its runtime from its own file, the
    // link's target, so that the command works wherever the package's root lies.
    std::error_code code;
    fs::create_symlink("../../" + packageInstallFolder(plan) + "/" + inputs->launcher, root / packageCommandPath(plan),
                       code);
    return !code || fail(error, "cannot create " + (root / packageCommandPath(plan)).string() + ": " + code.message());
}

}  // namespace

bool writeRpmPackage(RpmInputs* inputs, const DistributionListing& listing, const std::string& rpmbuild,
                     std::string* error) {
    // Whether it runs at all, before the tree is laid out.
    ProgramResult probe;
    if (!runPackageTool({rpmbuild, "--version"}, "rpm", &probe, error)) return false;
    const auto build = [&](const fs::path& staging, fs::path* packed, std::string* reason) {
        const fs::path root = staging / "root";
        const fs::path top = staging / "top";
        if (!makePackageFolder(root, reason) || !makePackageFolder(top / "tmp", reason) ||
            !assemble(inputs, listing, staging, root, reason)) {
            return false;
        }
        const fs::path recipe = top / (inputs->plan.package + ".rpmbuild");
        if (!writePackageText(recipe, rpmRecipeText(inputs->plan, inputs->description), kReadablePermissions, reason)) {
            return false;
        }
        std::printf("tailpack rpm: packing %s (rpmbuild)\n", megabytes(treeSize(root)).c_str());
        std::fflush(stdout);
        // rpmbuild reads the user's own macros (~/.rpmmacros, a newer one also
        // $XDG_CONFIG_HOME/rpm/macros, where one of theirs may turn off the dependency generator or
        // move the build root) and, as Debian builds it, keeps a database in ~/.rpmdb: the top folder
        // is its home. Everything it makes stays in the top folder, the package under the one name;
        // the folder goes as a whole, so rpm's own %clean is not run.
        ProgramResult result;
        if (!runToSuccess(
                {rpmbuild, "rpm", lastLineSaid, {}},
                {"env", "-u", "XDG_CONFIG_HOME", "HOME=" + top.string(), rpmbuild, "-bb", "--quiet", "--noclean",
                 "--target", inputs->plan.architecture, "--define", "_topdir " + rpmLiteral(top.string()), "--define",
                 "_tmppath " + rpmLiteral((top / "tmp").string()), "--define", "_rpmdir " + rpmLiteral(top.string()),
                 "--define", "_rpmfilename package.rpm", recipe.string()},
                &result, reason)) {
            return false;
        }
        *packed = top / "package.rpm";
        return syncPath(packed->string(), reason);
    };
    return buildBesideOut(inputs->out, build, error);
}
