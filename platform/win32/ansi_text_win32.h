// UTF-8 to the ANSI code page without best-fit mapping, for the text that
// leaves the Win32 platform layer narrow: the log and the VM's options.
#pragma once

#include <string>

// What becomes of bytes that are not UTF-8 on their way into the code page.
enum class IllFormedBytes {
    questionMark,  // one "?" for each ill-formed part, counted as lost
    unchanged,     // kept: text that came in the code page itself stays as it was
};

// UTF-8 text in the ANSI code page, never best-fit: each character the code
// page cannot hold becomes "?" (one for a character beyond U+FFFF too), and
// `*lost` (when given) tells whether any did. A UTF-8 code page takes the text
// as it is.
std::string ansiFromUtf8(const std::string& utf8, IllFormedBytes illFormed, bool* lost);
