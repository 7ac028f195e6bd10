#include "runtime/log_target.h"

#include <cstring>

#include "diag/log.h"
#include "diag/log_lines.h"
#include "diag/paths.h"
#include "platform/open_handles.h"
#include "platform/platform.h"
#include "runtime/runtime_name_override.h"
#include "text/text_lines.h"

namespace {

std::string readSetting(FILE* file) {
    std::string content(kLogTargetReadLimit, '\0');
    content.resize(std::fread(&content[0], 1, content.size(), file));
    return content;
}

// Makes the folders on the way to `path`, each in turn from the top (a fresh
// user may have no local application data folder yet); those already there,
// and a drive or share that no call can make, are passed over.
void makeFoldersOnTheWay(const std::string& path, PathStyle style) {
    const char* separators = style == PathStyle::windows ? "\\/" : "/";
    size_t at = path.find_first_of(separators, 1);
    while (at != std::string::npos) {
        platform().createFolder(path.substr(0, at).c_str());
        at = path.find_first_of(separators, at + 1);
    }
}

// The file's size, or -1 when it cannot be told.
long sizeOf(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

}  // namespace

LogTarget parseLogTarget(const std::string& content) {
    // Only the first line counts: the file is not split into all of its lines at each start.
    const size_t at = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const size_t end = content.find('\n', at);
    const std::string line =
        withoutCarriageReturn(content.substr(at, end == std::string::npos ? std::string::npos : end - at));
    LogTarget target;
    if (line.empty() || line == "stdout") return target;
    if (line == "stderr") {
        target.kind = LogTargetKind::standardError;
    } else if (line == "none") {
        target.kind = LogTargetKind::none;
    } else {
        target.kind = LogTargetKind::file;
        target.file = line;
    }
    return target;
}

bool logFilePath(const std::string& file, const std::string& masterFolder, const std::string& localAppData,
                 PathStyle style, std::string* path) {
    const size_t tokenLength = std::strlen(kLocalAppDataToken);
    if (file.compare(0, tokenLength, kLocalAppDataToken) == 0) {
        if (localAppData.empty()) return false;
        std::string rest = file.substr(tokenLength);
        while (!rest.empty() && (rest[0] == '/' || (style == PathStyle::windows && rest[0] == '\\'))) {
            rest.erase(0, 1);
        }
        *path = joinPath(localAppData, rest, style);
        return true;
    }
    *path = absolutePathIn(file, masterFolder, style);
    return true;
}

FILE* openLogFile(const std::string& path, PathStyle style) {
    makeFoldersOnTheWay(path, style);
    FILE* file = platform().openAppendFile(path.c_str());
    if (file == nullptr) return nullptr;
    long size = sizeOf(file);
    if (size >= 0 && size <= kLogFileRotationBytes) return file;
    std::fclose(file);
    // A file that cannot be moved aside is written on: the log goes on.
    platform().replaceFile(path.c_str(), (path + ".old").c_str());
    return platform().openAppendFile(path.c_str());
}

void directLog(const std::string& masterFolder, const TargetConventions& target) {
    const PathStyle style = target.pathStyle;
    std::string settingPath = buildPath(buildPath(masterFolder, kSettingsFolderName, style), kLogTargetFileName, style);
    LogTarget setting;
    {
        OpenFile file(platform().openFile(settingPath.c_str(), false));
        if (!file) return;
        setting = parseLogTarget(readSetting(file.get()));
    }
    LogState& log = logState();
    switch (setting.kind) {
        case LogTargetKind::standardOutput:
            return;
        case LogTargetKind::standardError:
            log.out = stderr;
            return;
        case LogTargetKind::none:
            log.out = nullptr;
            return;
        case LogTargetKind::file:
            break;
    }
    std::string localAppData;
    platform().localAppDataFolder(&localAppData);
    std::string path;
    FILE* file = nullptr;
    if (logFilePath(setting.file, masterFolder, localAppData, style, &path)) file = openLogFile(path, style);
    // Never closed: the log is written until the process ends.
    log.out = file;
    if (file == nullptr) logMessage(logline::kLogTargetUnusable, setting.file.c_str());
}
