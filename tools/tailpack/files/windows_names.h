// File names as Windows compares and runs them: without regard to the case of
// ASCII letters (NTFS folds more than ASCII, but the names the tool writes are
// compared by the letters a user types).
#pragma once

#include <string>

// The text with A-Z as a-z; every other byte as it is.
std::string lowerCase(std::string text);

// Whether a file name ends in ".exe", in any case, after a name of at least
// one character: ".exe" alone is only an extension.
bool endsWithExe(const std::string& name);
