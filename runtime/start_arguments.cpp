#include "runtime/start_arguments.h"

#include <cstdio>

#include "diag/log.h"
#include "diag/log_lines.h"
#include "diag/paths.h"
#include "platform/open_handles.h"
#include "platform/platform.h"
#include "runtime/runtime_name_override.h"
#include "text/text_lines.h"
#include "text/utf8_sequence.h"

namespace {

bool wellFormedUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        Utf8Sequence sequence = utf8SequenceAt(text, at);
        if (!sequence.wellFormed) return false;
        at += sequence.length;
    }
    return true;
}

StartLines problemAt(StartLinesProblem problem, size_t line) {
    StartLines result;
    result.problem = problem;
    result.problemLine = line;
    return result;
}

// The whole file, up to one byte past the limit; false when a read fails.
bool readAtMost(FILE* file, size_t limit, std::string* out) {
    char buffer[16384];
    while (out->size() <= limit) {
        size_t read = std::fread(buffer, 1, sizeof buffer, file);
        out->append(buffer, read);
        if (read < sizeof buffer) return std::ferror(file) == 0;
    }
    return true;
}

}  // namespace

StartLines startArgumentLines(const std::string& bytes) {
    if (bytes.size() > kStartArgumentsFileLimit) return problemAt(StartLinesProblem::fileTooLarge, 0);
    StartLines result;
    const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    size_t number = 0;
    for (std::string& text : textLines(bom ? bytes.substr(3) : bytes)) {
        ++number;
        std::string line = withoutCarriageReturn(std::move(text));
        if (line.size() > kStartArgumentLineLimit) return problemAt(StartLinesProblem::lineTooLong, number);
        if (line.find('\0') != std::string::npos) return problemAt(StartLinesProblem::nulByte, number);
        if (!wellFormedUtf8(line)) return problemAt(StartLinesProblem::notUtf8, number);
        if (!line.empty()) result.arguments.push_back(std::move(line));
    }
    return result;
}

std::string startArgumentsPath(const std::string& masterFolder, PathStyle style) {
    return buildPath(buildPath(masterFolder, kSettingsFolderName, style), kStartArgumentsFileName, style);
}

LaunchOutcome readStartArguments(const std::string& masterFolder, const TargetConventions& target,
                                 std::vector<std::string>* arguments, bool* present) {
    const std::string path = startArgumentsPath(masterFolder, target.pathStyle);
    *present = false;
    OpenFile file(platform().openFile(path.c_str(), false));
    if (!file) {
        // Absent: the launch is the one of a launcher without the file.
        if (!platform().pathExists(path.c_str())) return LaunchOutcome::carryOn;
        logMessage(logline::kStartArgumentsUnreadable, path.c_str());
        return LaunchOutcome::startArgumentsUnusable;
    }
    std::string bytes;
    if (!readAtMost(file.get(), kStartArgumentsFileLimit, &bytes)) {
        logMessage(logline::kStartArgumentsUnreadable, path.c_str());
        return LaunchOutcome::startArgumentsUnusable;
    }
    StartLines lines = startArgumentLines(bytes);
    const int number = static_cast<int>(lines.problemLine);
    switch (lines.problem) {
        case StartLinesProblem::none:
            break;
        case StartLinesProblem::notUtf8:
            logMessage(logline::kStartArgumentNotUtf8, path.c_str(), number);
            return LaunchOutcome::startArgumentsUnusable;
        case StartLinesProblem::nulByte:
            logMessage(logline::kStartArgumentNul, path.c_str(), number);
            return LaunchOutcome::startArgumentsUnusable;
        case StartLinesProblem::lineTooLong:
            logMessage(logline::kStartArgumentTooLong, path.c_str(), number, static_cast<int>(kStartArgumentLineLimit));
            return LaunchOutcome::startArgumentsUnusable;
        case StartLinesProblem::fileTooLarge:
            logMessage(logline::kStartArgumentsTooLarge, path.c_str(), static_cast<int>(kStartArgumentsFileLimit));
            return LaunchOutcome::startArgumentsUnusable;
    }
    *present = true;
    logMessage(logline::kStartArgumentsFrom, path.c_str());
    for (size_t i = 0; i < lines.arguments.size(); ++i) {
        logMessage(logline::kStartArgument, static_cast<int>(i), lines.arguments[i].c_str());
    }
    *arguments = std::move(lines.arguments);
    return LaunchOutcome::carryOn;
}
