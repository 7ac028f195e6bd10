// What the Windows side hands the bridge, turned into what a Linux VM reads:
// option texts in UTF-8, class-path entries as Unix paths, and the Windows
// environment's Java option variables in the Unix environment.
#pragma once

#include <string>

namespace bridge {

// The option as HotSpot should read it: the text from the Windows code page
// into UTF-8, and the entries of a "-Djava.class.path=" option (";"-separated
// Windows paths, relative ones against the Windows current directory) as Unix
// paths joined with ":".
std::string hotSpotOption(const char* windowsOption);

// Sets or removes _JAVA_OPTIONS and JAVA_TOOL_OPTIONS in the Unix environment
// as they are set or not in the Windows one, which is the one the launcher edits.
void mirrorJavaOptionVariables();

}  // namespace bridge
