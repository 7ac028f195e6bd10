#include "platform/win32/utf16_win32.h"

#include <windows.h>

bool utf16FromUtf8(const char* text, std::wstring* out) {
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &wide[0], units) != units) return false;
    wide.resize(static_cast<size_t>(units - 1));
    *out = wide;
    return true;
}
