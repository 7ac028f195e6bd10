// Conversions at the edge of the Win32 platform layer: the launcher's UTF-8
// strings to and from the wide (UTF-16) strings of the W interfaces, and UTF-8
// to a narrow code page without best-fit mapping.
#pragma once

#include <string>

// `utf8` as UTF-16; false (with ERROR_NO_UNICODE_TRANSLATION as the last
// error) when it is not valid UTF-8, leaving `out` unchanged.
bool wideFromUtf8(const char* utf8, std::wstring* out);

// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8FromWide(const wchar_t* text, size_t length);
std::string utf8FromWide(const wchar_t* text);

// UTF-8 text in the narrow code page `codePage` (CP_ACP for the ANSI one),
// never best-fit: each character the code page cannot hold, and each byte
// that is not UTF-8, becomes "?", and `*lost` (when given) tells whether any
// did. A UTF-8 code page takes the text as it is, ill-formed bytes apart.
std::string codePageFromUtf8(unsigned codePage, const std::string& utf8, bool* lost);
