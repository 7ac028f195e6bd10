#include "platform/dir_search_pattern.h"

#include <cstring>

std::string dirSearchPattern(const char* folder) {
    std::string pattern = folder;
    char last = pattern.empty() ? '\0' : pattern.back();
    pattern += (last == '/' || last == '\\') ? "*" : "/*";
    return pattern;
}
