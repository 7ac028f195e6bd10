/* A stand-in for a library that a VM library or a JNI library imports by name
   (vcruntime140.dll, msvcp140.dll, version.dll, wsock32.dll): when a process loads it, it
   creates "<its file name>-loaded" beside itself, so that a test sees which
   copy of several same-named files was loaded. It exports STUB_EXPORT, which
   the importers call, so that any copy satisfies their imports. */
#define WIN32_LEAN_AND_MEAN
#include <wchar.h>
#include <windows.h>

static void markLoaded(HINSTANCE self) {
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    wcscpy(path + length, L"-loaded");
    /* Kernel32 only: this runs under the loader lock. */
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) markLoaded(self);
    return TRUE;
}

__declspec(dllexport) int STUB_EXPORT(void) { return 1; }
