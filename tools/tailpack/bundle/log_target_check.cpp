#include "tools/tailpack/bundle/log_target_check.h"

#include "formats/failure.h"
#include "tools/tailpack/files/entry_name.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool checkLogTarget(const std::string& target, bool windows, std::string* error) {
    if (target == "stdout" || target == "stderr" || target == "none") return true;
    if (target.empty()) return fail(error, "--log is empty; give stdout, stderr, none or a file");
    if (target.find_first_of("\r\n") != std::string::npos) return fail(error, "--log holds a line break");
    std::string file = target;
    if (startsWith(file, kLocalAppDataToken)) {
        file.erase(0, std::string(kLocalAppDataToken).size());
        if (file.empty() || (file[0] != '/' && file[0] != '\\')) {
            return fail(error, std::string("--log: a file under ") + kLocalAppDataToken +
                                   " goes on with a separator, as " + kLocalAppDataToken + "/Demo/launch.log");
        }
        file.erase(0, 1);
    } else if (file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':')) {
        return fail(error, "--log " + target +
                               " is an absolute path, which holds only where the bundle was made; give "
                               "a path relative to the master folder or one under " +
                               kLocalAppDataToken);
    }
    // Each component a name the launcher's system can create.
    size_t start = 0;
    while (start <= file.size()) {
        size_t end = file.find_first_of(windows ? "/\\" : "/", start);
        if (end == std::string::npos) end = file.size();
        const std::string name = file.substr(start, end - start);
        if (name != "..") {
            std::string reason;
            if (!checkEntryName(name, windows, "the log file's path", &reason)) return fail(error, "--log: " + reason);
        }
        start = end + 1;
    }
    return true;
}

std::string defaultLogTarget(const std::string& appName, const std::string& launcherName, bool windows) {
    std::string folder = appName;
    std::string reason;
    if (folder.empty() || !checkEntryName(folder, windows, "the application's name", &reason)) {
        folder = launcherName;
        const size_t dot = folder.size() >= 4 ? folder.size() - 4 : std::string::npos;
        if (dot != std::string::npos && folder.compare(dot, 4, ".exe") == 0) folder.erase(dot);
        if (dot != std::string::npos && folder.compare(dot, 4, ".EXE") == 0) folder.erase(dot);
    }
    return std::string(kLocalAppDataToken) + "/" + folder + "/" + kDefaultLogFileName;
}
