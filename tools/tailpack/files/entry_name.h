// The rules for one name in a folder, on Linux and, where asked, on Windows.
#pragma once

#include <string>

// Whether the text holds a C0 control byte or DEL, which no name the tool
// writes may hold.
bool hasControlByte(const std::string& text);

// Whether `name` can be one entry of a folder; false with the reason, in which
// `what` names it.
bool checkEntryName(const std::string& name, bool windowsNames, const std::string& what, std::string* error);

// Whether `extension` (without its dot) can name a file type in both
// packagers' registrations: 1 to 32 ASCII letters, digits, "-" or "_".
bool checkFileExtension(const std::string& extension, std::string* error);
