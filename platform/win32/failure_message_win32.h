// The message a user sees of a failed launch when the launcher has no
// standard output.
#pragma once

#include <cstdio>
#include <string>

// The platform table's streamReachesReader: the stream's handle is one
// GetFileType knows.
bool win32StreamReachesReader(FILE* stream);

// The platform table's showFailureMessage: one MessageBoxW, with user32
// loaded only for it.
void win32ShowFailureMessage(const std::string& title, const std::string& text);
