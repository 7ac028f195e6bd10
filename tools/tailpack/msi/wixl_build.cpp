#include "tools/tailpack/msi/wixl_build.h"

#include <system_error>

#include "formats/failure.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/program_run.h"
#include "tools/tailpack/installer/sign_script.h"
#include "tools/tailpack/installer/staging_folder.h"

namespace fs = std::filesystem;

namespace {

bool writeBytes(const fs::path& path, const std::string& text, std::string* error) {
    return writeNewFile(path, std::vector<unsigned char>(text.begin(), text.end()), kOwnerPermissions, error);
}

// The line that tells why wixl failed: its first error, else its last line.
std::string wixlFailure(const ProgramResult& result) {
    std::string last;
    for (const std::string* text : {&result.errors, &result.output}) {
        for (std::string line : textLines(*text)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            // GLib's warnings of attributes wixl does not know are not why it failed.
            if (line.empty() || line.find("GLib-GObject-WARNING") != std::string::npos) continue;
            if (line.find("error") != std::string::npos) return line;
            last = line;
        }
    }
    return last;
}

}  // namespace

bool compileMsi(const MsiPlan& plan, const std::string& source, const MsiStaging& staging, const fs::path& dist,
                const std::string& wixl, std::vector<unsigned char>* package, std::string* error) {
    std::error_code code;
    const fs::path workingFolder = fs::current_path(code);
    if (code) return fail(error, "no current folder: " + code.message());
    TemporaryGuard guard;
    fs::path folder;
    if (!makeStagingFolder("tailpack-msi", plan.identity.files, dist, &guard, &folder, error)) return false;
    const fs::path sourcePath = folder / "package.wxs";
    const fs::path out = folder / "package.msi";
    if (!writeNewFile(folder / plan.iconFile, staging.icon, kOwnerPermissions, error) ||
        (!plan.licenseSource.empty() &&
         !writeNewFile(folder / plan.licenseSource, staging.license, kOwnerPermissions, error)) ||
        !writeBytes(sourcePath, source, error)) {
        return false;
    }
    ProgramResult result;
    if (!runToSuccess({wixl, "wixl", wixlFailure, nullptr},
                      {wixl, "-a", plan.identity.wide ? "x64" : "x86", "-o", out.string(), sourcePath.string()},
                      &result, error)) {
        return false;
    }
    if (!staging.signCommand.empty()) {
        const fs::path script = folder / "sign.sh";
        if (!writeBytes(script, signScript(staging.signCommand, workingFolder), error) ||
            !runToSuccess({"the signing command", nullptr, lastLineSaid, nullptr},
                          {"sh", script.string(), out.string()}, &result, error)) {
            return false;
        }
    }
    return readFileBytes(out, package, error);
}
