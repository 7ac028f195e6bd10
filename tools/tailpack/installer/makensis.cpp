#include "tools/tailpack/installer/makensis.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "formats/failure.h"
#include "formats/pe/pe_version_block.h"
#include "text/text_lines.h"
#include "text/utf16_text.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/program_run.h"
#include "tools/tailpack/files/temporary_output.h"

namespace fs = std::filesystem;

namespace {

bool writeBytes(const fs::path& path, const std::vector<unsigned char>& bytes, std::string* error) {
    return writeNewFile(path, bytes, kOwnerPermissions, error);
}

// The line that tells why makensis failed: a signing command's result, else
// its first error or warning, else its last line.
std::string failureLine(const ProgramResult& result) {
    std::string first;
    std::string last;
    for (const std::string* text : {&result.output, &result.errors}) {
        for (std::string line : textLines(*text)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.find("Finalize command returned") != std::string::npos) return line;
            if (first.empty() && (line.rfind("Error", 0) == 0 || line.rfind("warning", 0) == 0)) first = line;
            if (!line.empty()) last = line;
        }
    }
    return first.empty() ? last : first;
}

// A line of makensis' output worth showing while it runs, with the
// distribution's name for a numbered file; empty for the rest.
std::string progressLine(const InstallerPlan& plan, const std::string& line) {
    // As `File: "3"->"$INSTDIR\app\a.jar" 1200/3400 bytes`, named by the numbered link's name.
    const std::string filePrefix = "File: \"";
    if (line.rfind(filePrefix, 0) == 0) {
        const size_t end = line.find('"', filePrefix.size());
        const size_t last = line.rfind('"');
        if (end == std::string::npos) return "";
        const std::string number = line.substr(filePrefix.size(), end - filePrefix.size());
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) {
            return "";
        }
        const size_t index = std::stoul(number);
        if (index >= plan.files.size()) return "";
        return "packed " + plan.files[index].target + " (" + std::to_string(index + 1) + " of " +
               std::to_string(plan.files.size()) + ")" + line.substr(last + 1);
    }
    for (const char* shown : {"Output:", "Total size:", "Install data:", "Uninstall data:"}) {
        if (line.rfind(shown, 0) == 0) return line;
    }
    return "";
}

// The script that makensis runs to sign the uninstaller and the installer:
// the user's command, from the folder tailpack runs in, with %1 for the file.
std::string signScript(const std::string& command, const fs::path& folder) {
    std::string body = command;
    for (const char* quoted : {"\"%1\"", "'%1'", "%1"}) {
        for (size_t at; (at = body.find(quoted)) != std::string::npos;)
            body.replace(at, std::strlen(quoted), "\"$file\"");
    }
    // makensis names the uninstaller by its full path, the installer relative to the script's folder.
    return "# The signing command of tailpack installer --sign-command; $1 is the file to sign.\n"
           "case \"$1\" in /*) file=$1 ;; *) file=$(pwd)/$1 ;; esac\n"
           "cd " +
           shellQuoted(folder.string()) + " || exit 1\n" + body + "\n";
}

}  // namespace

bool licenseForMakensis(std::vector<unsigned char>* license, std::string* fileName) {
    const std::string text(license->begin(), license->end());
    if (text.rfind("{\\rtf", 0) == 0) {
        *fileName = "license.rtf";
        return true;
    }
    const std::string bom = "\xEF\xBB\xBF";
    std::u16string ignored;
    const std::string body = text.rfind(bom, 0) == 0 ? text.substr(bom.size()) : text;
    if (!utf16FromUtf8(body, &ignored)) return false;
    const std::string withBom = bom + body;
    license->assign(withBom.begin(), withBom.end());
    *fileName = "license.txt";
    return true;
}

bool compileInstaller(const InstallerPlan& plan, const std::string& script, const std::vector<unsigned char>& icon,
                      const StagingExtras& extras, const fs::path& dist, const std::string& makensis,
                      std::vector<unsigned char>* installer, std::string* error) {
    std::error_code code;
    const fs::path base = fs::temp_directory_path(code);
    if (code) return fail(error, "no folder for temporary files: " + code.message());
    const fs::path workingFolder = fs::current_path(code);
    if (code) return fail(error, "no current folder: " + code.message());
    removeStaleTemporaries(base / "tailpack-installer");
    TemporaryGuard guard;
    const fs::path staging = temporarySibling(base / "tailpack-installer");
    guard.track(staging);
    if (!fs::create_directory(staging, code) || !fs::create_directory(staging / "files", code)) {
        return fail(error, "cannot create " + staging.string() + (code ? ": " + code.message() : ""));
    }
    const fs::path absoluteDist = fs::absolute(dist, code);
    for (const InstallerFile& file : plan.files) {
        stopIfInterrupted();
        fs::create_symlink(absoluteDist / file.target, staging / file.source, code);
        if (code)
            return fail(error, "cannot link " + file.target + " into " + staging.string() + ": " + code.message());
    }
    const fs::path scriptPath = staging / "installer.nsi";
    if (!writeBytes(staging / plan.iconFile, icon, error) ||
        !writeBytes(staging / plan.versionFile, versionResource(plan.productVersion, installerVersionStrings(plan)),
                    error) ||
        !writeBytes(scriptPath, std::vector<unsigned char>(script.begin(), script.end()), error) ||
        (!plan.licenseFile.empty() && !writeBytes(staging / plan.licenseFile, extras.license, error))) {
        return false;
    }
    if (!plan.signScript.empty()) {
        const std::string text = signScript(extras.signCommand, workingFolder);
        if (!writeBytes(staging / plan.signScript, std::vector<unsigned char>(text.begin(), text.end()), error)) {
            return false;
        }
    }
    // -WX: any warning (an unknown variable, say) fails the build instead of shipping a wrong installer.
    // -V4 names each file as makensis packs it, which is the progress shown.
    ProgramResult result;
    const auto show = [&plan](const std::string& line) {
        const std::string progress = progressLine(plan, line);
        if (progress.empty()) return;
        std::printf("tailpack installer: makensis: %s\n", progress.c_str());
        std::fflush(stdout);
    };
    if (!runToSuccess({makensis, "nsis", failureLine, show},
                      {makensis, "-V4", "-WX", "-NOCONFIG", "-INPUTCHARSET", "UTF8", scriptPath.string()}, &result,
                      error)) {
        return false;
    }
    return readFileBytes(staging / plan.outFile, installer, error);
}
