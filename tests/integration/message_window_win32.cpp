// Test helper: finds the message box a program shows and reads it as a user
// would see it, through the window list rather than through the program.
//
//   message_window read TITLE SECONDS
//       waits up to SECONDS for a top-level window captioned TITLE, then
//       writes "title: ...", "rect: LEFT TOP RIGHT BOTTOM" (screen pixels) and
//       one "text: ..." line for each child window with a text (the message
//       and the button), UTF-8. Exit 0, or 1 when no such window came.
//   message_window dismiss TITLE
//       presses the window's OK button. Exit 0, or 1 without the window.
//   message_window desktop
//       makes (and destroys) a window that is never shown: exit 0 when this
//       process could make one, 1 when it had no display driver. Wine's
//       desktop process loads the display's driver as it starts; a program
//       that comes while it is still starting (slow under load) gets none for
//       its whole life, so a caller runs this until it succeeds.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
    return out;
}

std::wstring windowText(HWND window) {
    wchar_t buffer[8192];
    int length = GetWindowTextW(window, buffer, 8192);
    return std::wstring(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

// Each line of a text on its own "text:" line, so that the reader can tell them apart.
void printText(const std::wstring& text) {
    std::string all = utf8(text);
    size_t start = 0;
    for (;;) {
        size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::printf("text: %s\n", line.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    std::wstring text = windowText(child);
    if (!text.empty()) printText(text);
    return TRUE;
}

HWND findWindow(const wchar_t* title, DWORD seconds) {
    for (DWORD waited = 0; waited <= seconds * 1000; waited += 100) {
        HWND window = FindWindowW(nullptr, title);
        if (window != nullptr && IsWindowVisible(window)) return window;
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"read") == 0) {
        HWND window = findWindow(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
        if (window == nullptr) return 1;
        // The box is drawn once it is shown; give it the moment a screen needs.
        Sleep(500);
        RECT rect{};
        GetWindowRect(window, &rect);
        std::printf("title: %s\n", utf8(windowText(window)).c_str());
        std::printf("rect: %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
        EnumChildWindows(window, printChild, 0);
        return 0;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"dismiss") == 0) {
        HWND window = findWindow(argv[2], 0);
        if (window == nullptr) return 1;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    }
    if (argc == 2 && std::wcscmp(argv[1], L"desktop") == 0) {
        HWND window =
            CreateWindowExW(0, L"STATIC", L"desktop probe", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        if (window == nullptr) return 1;
        DestroyWindow(window);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: message_window read TITLE SECONDS\n"
                 "       message_window dismiss TITLE\n"
                 "       message_window desktop\n");
    return 2;
}
