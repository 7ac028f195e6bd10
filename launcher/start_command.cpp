#include "launcher/start_command.h"

#include <cstring>
#include <unordered_set>

#include "diag/paths.h"
#include "diag/short_path.h"
#include "launcher/command_line.h"

namespace {

// The start file's argument texts, by address: the launch record points into
// them, so an argument came from the file when its pointer is one of these.
// A set, not a search of the file's arguments for each option: a file of a
// few hundred thousand lines would take minutes that way.
using FileTexts = std::unordered_set<const char*>;

FileTexts fileTextsOf(const StartCommand& command) {
    FileTexts texts;
    texts.reserve(command.fileArguments.size());
    for (const std::string& text : command.fileArguments) texts.insert(text.c_str());
    return texts;
}

bool fromStartFile(const char* argument, const FileTexts& fileTexts) { return fileTexts.count(argument) != 0; }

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
    for (int i = 1; i < argc; ++i) command.arguments.push_back(argv[i]);

    const TargetConventions* target = config.target;
    std::string runtimeFolder = config.runtimeFolder;
    config = LaunchConfig{};
    config.target = target;
    config.runtimeFolder = runtimeFolder;
    const char* classPathSource = nullptr;
    classifyArguments(static_cast<int>(command.arguments.size()), command.arguments.data(), config, &classPathSource);

    const FileTexts fileTexts = fileTextsOf(command);
    TokenFolder tokenFolder(masterFolder);
    for (const char*& option : config.jvmOptions) {
        if (!fromStartFile(option, fileTexts) || !holdsToken(option)) continue;
        command.expandedOptions.push_back(replaceMasterFolderToken(option, tokenFolder.get()));
        option = command.expandedOptions.back().c_str();
    }
    if (classPathSource != nullptr && fromStartFile(classPathSource, fileTexts)) {
        bool token = false;
        for (const std::string& entry : config.classPath) token = token || holdsToken(entry);
        // Relative entries join the master folder as it stands: each entry
        // takes its short form on its own when the code page needs it.
        config.classPath =
            startClassPathEntries(config.classPath, token ? tokenFolder.get() : masterFolder, target->pathStyle);
    }
}
