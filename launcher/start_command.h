// The start file's arguments before the command line's. The file's are
// classified as a command line is; when they name the main class, every
// argument of the command line is the application's (as java passes on
// everything after the main class), else the command line goes on from the
// file's options. Only in what came from the file, the master-folder token in
// a JVM option or a class-path entry becomes the master folder, and a
// relative class-path entry is taken from the master folder, so that the file
// names the application's own folder wherever the caller stands (whose folder
// stays user.dir).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "jvm/launch_config.h"

// Stands for the master folder in the start file's JVM options and class path.
constexpr const char* kMasterFolderToken = "<APPDIR>";

// What the joined command line points into; kept for the life of the process,
// as the launch record holds pointers into it.
struct StartCommand {
    std::vector<std::string> fileArguments;   // the start file's arguments, as read
    std::deque<std::string> expandedOptions;  // its JVM options with the token replaced
    std::vector<char*> arguments;             // argument 0, then the file's
};

// `text` with every kMasterFolderToken replaced by `folder`; a folder that
// ends in a separator (a root) takes the place of the one after the token too.
std::string replaceMasterFolderToken(const std::string& text, const std::string& folder);

// Class-path entries from the start file: the token replaced, then each
// relative entry joined onto the master folder.
std::vector<std::string> startClassPathEntries(const std::vector<std::string>& entries, const std::string& masterFolder,
                                               PathStyle style);

// Fills `config` anew from `command.fileArguments` and the command line's
// arguments 1.. as described above, with the token and the relative entries
// of the file's part resolved against `masterFolder`. The
// master folder's form in the token is the one the VM can read (its short
// form where the code page or MAX_PATH cannot hold it, logged), asked for
// only when the token is used.
void classifyWithStartArguments(int argc, char** argv, const std::string& masterFolder, StartCommand& command,
                                LaunchConfig& config);
