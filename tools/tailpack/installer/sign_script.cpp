#include "tools/tailpack/installer/sign_script.h"

#include <cstring>

namespace {

// A shell's text in single quotes.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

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
