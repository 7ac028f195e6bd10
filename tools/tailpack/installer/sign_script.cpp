#include "tools/tailpack/installer/sign_script.h"

#include <cstring>

#include "tools/tailpack/files/program_run.h"

std::string signScript(const std::string& command, const std::filesystem::path& folder) {
    std::string body = command;
    for (const char* quoted : {"\"%1\"", "'%1'", "%1"}) {
        for (size_t at; (at = body.find(quoted)) != std::string::npos;)
            body.replace(at, std::strlen(quoted), "\"$file\"");
    }
    // makensis names the uninstaller by its full path, the installer relative to the script's folder.
    return "# The signing command of tailpack --sign-command; $1 is the file to sign.\n"
           "case \"$1\" in /*) file=$1 ;; *) file=$(pwd)/$1 ;; esac\n"
           "cd " +
           shellQuoted(folder.string()) + " || exit 1\n" + body + "\n";
}
