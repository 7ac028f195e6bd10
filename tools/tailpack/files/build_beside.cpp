#include "tools/tailpack/files/build_beside.h"

#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/temporary_output.h"

namespace fs = std::filesystem;

namespace {

// Random names collide only by chance; a few tries make that chance nil.
constexpr int kFolderAttempts = 16;

}  // namespace

bool buildBesideOut(const fs::path& out, const BesideBuild& build, std::string* error) {
    std::error_code code;
    TemporaryGuard guard;
    fs::path folder;
    // A folder of our own: one that happens to exist already is never written into.
    for (int attempt = 0;; ++attempt) {
        folder = temporarySibling(fs::absolute(out, code));
        guard.track(folder);
        if (fs::create_directory(folder, code)) break;
        if (code || attempt == kFolderAttempts) {
            return fail(error, "cannot create a folder beside " + out.string() + ": " +
                                   (code ? reasonText(code) : std::string("every name tried exists")));
        }
    }
    fs::path result;
    if (!build(folder, &result, error)) return false;
    stopIfInterrupted();
    fs::rename(result, out, code);
    if (code) return fail(error, "cannot rename " + result.string() + " to " + out.string() + ": " + reasonText(code));
    // The folder became OUT, or stays to be removed with what else it holds.
    if (result == folder) guard.keep();
    return syncParent(out, error);
}
