// Conversions at the edge of the Win32 platform layer: the launcher's UTF-8
// strings to and from the wide (UTF-16) strings of the W interfaces, and UTF-8
// to the ANSI code page without best-fit mapping.
#pragma once

#include <string>

// `utf8` as UTF-16; false (with ERROR_NO_UNICODE_TRANSLATION as the last
// error) when it is not valid UTF-8, leaving `out` unchanged.
bool wideFromUtf8(const char* utf8, std::wstring* out);

// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8FromWide(const wchar_t* text, size_t length);
std::string utf8FromWide(const wchar_t* text);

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
