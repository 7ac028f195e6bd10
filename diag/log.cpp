#include "diag/log.h"

#include <cstdarg>

#include "platform/platform.h"

LogState& logState() {
    static LogState state;
    return state;
}

uint64_t elapsedSince(uint32_t last, uint32_t now) { return static_cast<uint32_t>(now - last); }

std::string elapsedPrefix(uint64_t elapsedMs) {
    std::string prefix = "+" + std::to_string(elapsedMs);
    if (prefix.size() < 9) prefix.append(9 - prefix.size(), ' ');
    prefix.push_back(' ');
    return prefix;
}

void logMessage(const char* format, ...) {
    LogState& log = logState();
    uint32_t start = platform().clockMs();
    uint64_t elapsed = log.anyLine ? elapsedSince(log.lastLogTime, start) : 0;
    std::fputs(elapsedPrefix(elapsed).c_str(), log.out);
    va_list args;
    va_start(args, format);
    std::vfprintf(log.out, format, args);
    va_end(args);
    std::fflush(log.out);
    std::fflush(stderr);
    log.lastLogTime = platform().clockMs();
    log.anyLine = true;
}

void printPlain(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(logState().out, format, args);
    va_end(args);
}
