// UTF-8 to UTF-16 at the Windows platform layer's edge, for the wide (W)
// interfaces of the VM-loading entries.
#pragma once

#include <string>

// The UTF-16 form of `text`; false for bytes that are not UTF-8 (nothing is
// replaced by a best fit).
bool utf16FromUtf8(const char* text, std::wstring* out);
