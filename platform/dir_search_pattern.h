// The search pattern that lists a folder through FindFirstFileW.
#pragma once

#include <string>

// The folder followed by "*" when it already ends in "/" or "\", else by "/*".
std::string dirSearchPattern(const char* folder);
