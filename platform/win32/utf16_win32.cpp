#include "platform/win32/utf16_win32.h"

#include <windows.h>

#include <climits>
#include <cwchar>

bool utf16FromUtf8(const char* text, std::wstring* out) {
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (units <= 0) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    std::wstring wide(static_cast<size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &wide[0], units) != units) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    wide.resize(static_cast<size_t>(units - 1));
    *out = wide;
    return true;
}

std::string utf8FromUtf16(const wchar_t* text, size_t length) {
    if (length == 0 || length > INT_MAX) return std::string();
    // Without WC_ERR_INVALID_CHARS a lone surrogate is written as U+FFFD.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string utf8(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &utf8[0], bytes, nullptr, nullptr) != bytes) {
        return std::string();
    }
    return utf8;
}

std::string utf8FromUtf16(const wchar_t* text) { return utf8FromUtf16(text, std::wcslen(text)); }
