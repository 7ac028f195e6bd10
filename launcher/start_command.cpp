#include "launcher/start_command.h"

#include <cstring>

#include "diag/paths.h"
#include "diag/short_path.h"
#include "launcher/command_line.h"

namespace {

bool holdsToken(const std::string& text) { return text.find(kMasterFolderToken) != std::string::npos; }

// The master folder as the token gives it, found once per launch.
class TokenFolder {
public:
    explicit TokenFolder(const std::string& masterFolder) : masterFolder_(masterFolder) {}
    const std::string& get() {
        if (!found_) {
            value_ = pathForNarrowReader(masterFolder_, NarrowReader::codePageMaxPath);
            found_ = true;
        }
        return value_;
    }

private:
    const std::string& masterFolder_;
    std::string value_;
    bool found_ = false;
};

}  // namespace

std::string replaceMasterFolderToken(const std::string& text, const std::string& folder) {
    const size_t tokenLength = std::strlen(kMasterFolderToken);
    std::string result;
    size_t at = 0;
    for (;;) {
        size_t found = text.find(kMasterFolderToken, at);
        if (found == std::string::npos) break;
        result.append(text, at, found - at);
        result += folder;
        at = found + tokenLength;
        // A root ("X:\\", "/") already ends in the separator that follows the token.
        const bool rootFolder = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
        if (rootFolder && at < text.size() && (text[at] == '\\' || text[at] == '/')) ++at;
    }
    result.append(text, at, std::string::npos);
    return result;
}

std::vector<std::string> startClassPathEntries(const std::vector<std::string>& entries, const std::string& masterFolder,
                                               PathStyle style) {
    std::vector<std::string> resolved;
    for (const std::string& entry : entries) {
        std::string text = replaceMasterFolderToken(entry, masterFolder);
        resolved.push_back(absolutePathIn(text, masterFolder, style));
    }
    return resolved;
}

void classifyWithStartArguments(int argc, char** argv, const std::string& masterFolder, StartCommand& command,
                                LaunchConfig& config) {
    command.arguments.clear();
    command.arguments.push_back(argc > 0 ? argv[0] : nullptr);
    for (std::string& text : command.fileArguments) command.arguments.push_back(&text[0]);

    const TargetConventions* target = config.target;
    std::string runtimeFolder = config.runtimeFolder;
    config = LaunchConfig{};
    config.target = target;
    config.runtimeFolder = runtimeFolder;
    // The file's part alone: everything it yields is the file's to resolve.
    const char* classPathSource = nullptr;
    classifyArguments(static_cast<int>(command.arguments.size()), command.arguments.data(), config, &classPathSource);

    TokenFolder tokenFolder(masterFolder);
    for (const char*& option : config.jvmOptions) {
        if (!holdsToken(option)) continue;
        command.expandedOptions.push_back(replaceMasterFolderToken(option, tokenFolder.get()));
        option = command.expandedOptions.back().c_str();
    }
    if (classPathSource != nullptr) {
        bool token = false;
        for (const std::string& entry : config.classPath) token = token || holdsToken(entry);
        // Relative entries join the master folder as it stands: each entry
        // takes its short form on its own when the code page needs it.
        config.classPath =
            startClassPathEntries(config.classPath, token ? tokenFolder.get() : masterFolder, target->pathStyle);
    }

    if (config.mainClass != nullptr) {
        // The file names the main class, so everything typed after the
        // launcher is the application's, as java passes on everything
        // after the main class: a "-cp" there is the application's own.
        for (int i = 1; i < argc; ++i) config.appArguments.push_back(argv[i]);
        return;
    }
    // A file of options only: the command line goes on from them, its class
    // path (the caller's, unresolved) replacing the file's.
    LaunchConfig typed;
    typed.target = target;
    const char* typedClassPath = nullptr;
    classifyArguments(argc, argv, typed, &typedClassPath);
    config.jvmOptions.insert(config.jvmOptions.end(), typed.jvmOptions.begin(), typed.jvmOptions.end());
    if (typedClassPath != nullptr) config.classPath = typed.classPath;
    config.mainClass = typed.mainClass;
    config.appArguments = typed.appArguments;
}
