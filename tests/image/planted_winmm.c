/* A stand-in winmm.dll that announces itself when a process loads it: it
   writes a line to standard output and creates "planted-winmm-loaded" beside
   itself. The image tests plant it beside programs to see who loads it. */
#define WIN32_LEAN_AND_MEAN
#include <string.h>
#include <windows.h>

static void announce(HINSTANCE self) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    char* slash = strrchr(path, '\\');
    const char marker[] = "planted-winmm-loaded";
    if (slash == NULL || (size_t)(slash + 1 - path) + sizeof marker > MAX_PATH) return;
    memcpy(slash + 1, marker, sizeof marker);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);

    const char line[] = "planted winmm.dll loaded\n";
    DWORD written = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != NULL && out != INVALID_HANDLE_VALUE) WriteFile(out, line, sizeof line - 1, &written, NULL);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) announce(self);
    return TRUE;
}

/* Counts up, so that a caller sees a working clock. */
__declspec(dllexport) DWORD WINAPI timeGetTime(void) { return GetTickCount(); }
