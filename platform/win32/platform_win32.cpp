// Win32 implementation of the platform table (the product).
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/modified_utf8.h"
#include "platform/platform.h"
#include "platform/win32/crt_environment_win32.h"
#include "platform/win32/dir_stream_win32.h"
#include "platform/win32/dll_search_win32.h"

namespace {

using TimeGetTimeFn = DWORD(WINAPI*)();
using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);

// winmm is not one of the system's known DLLs, so a static import would be
// resolved from the application folder first; load it by its full system path,
// with its own dependencies searched from the system folder as well.
TimeGetTimeFn findTimeGetTime() {
    char systemDir[MAX_PATH];
    UINT length = GetSystemDirectoryA(systemDir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 12) return nullptr;
    std::string path = std::string(systemDir, length) + "\\winmm.dll";
    HMODULE winmm = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (winmm == nullptr) return nullptr;
    return reinterpret_cast<TimeGetTimeFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeGetTime")));
}

uint32_t clockMs() {
    static TimeGetTimeFn timeGetTimeFn = findTimeGetTime();
    return timeGetTimeFn != nullptr ? timeGetTimeFn() : GetTickCount();
}

void prepareProcess() {}

FILE* openFile(const char* path, bool text) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
    FILE* file = std::fopen(path, text ? "r" : "rb");
    if (file == nullptr) return nullptr;
    // Devices and pipes (CON, NUL, \\.\pipe\...) are not files to read.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool currentDirectory(std::string* out) {
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return false;
    std::string buffer(needed, '\0');
    DWORD written = GetCurrentDirectoryA(needed, &buffer[0]);
    if (written == 0 || written >= needed) return false;
    buffer.resize(written);
    *out = buffer;
    return true;
}

bool setCurrentDirectory(const char* path) { return SetCurrentDirectoryA(path) != 0; }

SetDllDirectoryFn findSetDllDirectory() {
    HMODULE kernel32 = GetModuleHandleA("kernel32");
    if (kernel32 == nullptr) return nullptr;
    return reinterpret_cast<SetDllDirectoryFn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDllDirectoryA")));
}

SetDllDirectoryFn setDllDirectoryEntry() {
    static SetDllDirectoryFn entry = findSetDllDirectory();
    return entry;
}

bool dllDirectorySupported() { return setDllDirectoryEntry() != nullptr; }

void setDllDirectory(const char* pathOrNull) {
    SetDllDirectoryFn entry = setDllDirectoryEntry();
    if (entry != nullptr) entry(pathOrNull);
}

struct ThreadStart {
    ThreadEntry entry;
    void* param;
};

DWORD WINAPI threadTrampoline(LPVOID raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    start.entry(start.param);
    return 0;
}

bool createThread(ThreadEntry entry, void* param, ThreadHandle* out) {
    auto* start = new ThreadStart{entry, param};
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, threadTrampoline, start, 0, &threadId);
    if (thread == nullptr) {
        DWORD code = GetLastError();
        delete start;
        SetLastError(code);
        return false;
    }
    out->value = thread;
    return true;
}

void waitThread(ThreadHandle thread) { WaitForSingleObject(static_cast<HANDLE>(thread.value), INFINITE); }

void exitProcess(int code) { std::exit(code); }

void exitImmediately(int code) { ExitProcess(static_cast<UINT>(code)); }

SystemError lastError() {
    SystemError error;
    DWORD code = GetLastError();
    error.code = static_cast<int32_t>(code);
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length != 0 && text != nullptr) {
        error.text.assign(text, length);
        error.hasText = true;
        LocalFree(text);
    }
    return error;
}

DirStream* openDir(const char* path) { return win32OpenDir(path); }

const char* readDir(DirStream* stream) { return win32ReadDir(stream); }

int closeDir(DirStream* stream) { return win32CloseDir(stream); }

void removeEnvironmentVariable(const char* name) { SetEnvironmentVariableA(name, nullptr); }

void* findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string toModifiedUtf8(const char* text) {
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 1) return text;
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), units);
    wide.resize(static_cast<size_t>(units - 1));
    return encodeModifiedUtf8(wide);
}

}  // namespace

PlatformApi systemPlatform() {
    PlatformApi api{};
    api.prepareProcess = prepareProcess;
    api.clockMs = clockMs;
    api.openFile = openFile;
    api.currentDirectory = currentDirectory;
    api.setCurrentDirectory = setCurrentDirectory;
    api.dllDirectorySupported = dllDirectorySupported;
    api.setDllDirectory = setDllDirectory;
    api.createThread = createThread;
    api.waitThread = waitThread;
    api.exitProcess = exitProcess;
    api.exitImmediately = exitImmediately;
    api.lastError = lastError;
    api.lastLibraryError = lastError;
    api.openDir = openDir;
    api.readDir = readDir;
    api.closeDir = closeDir;
    api.removeEnvironmentVariable = removeEnvironmentVariable;
    api.removeFromLoadedCRuntimes = win32RemoveFromLoadedCRuntimes;
    api.loadLibrary = win32LoadLibrary;
    api.findSymbol = findSymbol;
    api.toModifiedUtf8 = toModifiedUtf8;
    return api;
}
