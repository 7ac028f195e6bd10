#include "platform/win32/failure_message_win32.h"

#include <io.h>
#include <windows.h>

#include "platform/win32/utf16_win32.h"

namespace {

using MessageBoxFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// user32 brings gdi32 and a connection to the window station with it, which a
// launch that succeeds never needs; it is a known DLL, so loading it by name
// takes the system's copy.
MessageBoxFn findMessageBox() {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<MessageBoxFn>(reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxW")));
}

// A text that is not UTF-8 (a tail field in the code page) still shows, with
// its bytes as the code page reads them.
std::wstring wideText(const std::string& text) {
    std::wstring wide;
    if (wideFromUtf8(text.c_str(), &wide)) return wide;
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    wide.assign(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

}  // namespace

// A GUI program started from Explorer or cmd has no standard handles: the C
// runtime's descriptors for them stand for no handle, or for one that names
// nothing, of which GetFileType knows no kind.
bool win32StreamReachesReader(FILE* stream) {
    int descriptor = _fileno(stream);
    if (descriptor < 0) return false;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    return GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void win32ShowFailureMessage(const std::string& title, const std::string& text) {
    MessageBoxFn messageBox = findMessageBox();
    if (messageBox == nullptr) return;
    std::wstring wideTitle = wideText(title);
    std::wstring wideBody = wideText(text);
    // No owner window: the launcher has none. In front, as the user is waiting for the application.
    messageBox(nullptr, wideBody.c_str(), wideTitle.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
