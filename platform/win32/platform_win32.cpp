// Win32 implementation of the platform table (the product). Strings come and
// go as UTF-8 and meet the system only through its wide (W) interfaces.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/win32/ansi_text_win32.h"
#include "platform/win32/crt_environment_win32.h"
#include "platform/win32/dir_stream_win32.h"
#include "platform/win32/dll_search_win32.h"
#include "platform/win32/failure_message_win32.h"
#include "platform/win32/utf16_win32.h"

namespace {

using TimeGetTimeFn = DWORD(WINAPI*)();
using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);

// winmm is not one of the system's known DLLs, so a static import would be
// resolved from the application folder first; load it by its full system path,
// with its own dependencies searched from the system folder as well.
TimeGetTimeFn findTimeGetTime() {
    wchar_t systemDir[MAX_PATH];
    UINT length = GetSystemDirectoryW(systemDir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 12) return nullptr;
    std::wstring path = std::wstring(systemDir, length) + L"\\winmm.dll";
    HMODULE winmm = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (winmm == nullptr) return nullptr;
    return reinterpret_cast<TimeGetTimeFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeGetTime")));
}

uint32_t clockMs() {
    static TimeGetTimeFn timeGetTimeFn = findTimeGetTime();
    return timeGetTimeFn != nullptr ? timeGetTimeFn() : GetTickCount();
}

void prepareProcess() {}

FILE* openFile(const char* path, bool text) {
    std::wstring widePath;
    if (!wideFromUtf8(path, &widePath)) return nullptr;
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Nothing there: the open would only look for it again (an absent
        // settings file is the usual case). Other errors are the open's to tell.
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return nullptr;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return nullptr;
    }
    FILE* file = _wfopen(widePath.c_str(), text ? L"r" : L"rb");
    if (file == nullptr) return nullptr;
    // Devices and pipes (CON, NUL, \\.\pipe\...) are not files to read.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// The longest path the wide interfaces know, terminator included.
constexpr DWORD kLongestPath = 32768;

// The system's record of the image, not argument 0: a parent may pass any
// argument 0, or a name the system found through PATH or the current folder.
bool ownExecutablePath(std::string* out) {
    DWORD size = MAX_PATH;
    for (;;) {
        std::wstring buffer(size, L'\0');
        DWORD length = GetModuleFileNameW(nullptr, &buffer[0], size);
        if (length == 0) return false;
        // A path that fills the buffer was cut (XP says nothing more about it).
        if (length < size) {
            *out = utf8FromWide(buffer.data(), length);
            return true;
        }
        if (size == kLongestPath) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        size = size * 2 < kLongestPath ? size * 2 : kLongestPath;
    }
}

bool currentDirectory(std::string* out) {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return false;
    std::wstring buffer(needed, L'\0');
    DWORD written = GetCurrentDirectoryW(needed, &buffer[0]);
    if (written == 0 || written >= needed) return false;
    *out = utf8FromWide(buffer.data(), written);
    return true;
}

bool setCurrentDirectory(const char* path) {
    std::wstring widePath;
    return wideFromUtf8(path, &widePath) && SetCurrentDirectoryW(widePath.c_str()) != 0;
}

SetDllDirectoryFn findSetDllDirectory() {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32");
    if (kernel32 == nullptr) return nullptr;
    return reinterpret_cast<SetDllDirectoryFn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDllDirectoryW")));
}

SetDllDirectoryFn setDllDirectoryEntry() {
    static SetDllDirectoryFn entry = findSetDllDirectory();
    return entry;
}

bool dllDirectorySupported() { return setDllDirectoryEntry() != nullptr; }

void setDllDirectory(const char* pathOrNull) {
    SetDllDirectoryFn entry = setDllDirectoryEntry();
    if (entry == nullptr) return;
    if (pathOrNull == nullptr) {
        entry(nullptr);
        return;
    }
    std::wstring widePath;
    if (wideFromUtf8(pathOrNull, &widePath)) entry(widePath.c_str());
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

// The size reserves the stack's address range, as the image's own stack
// reserve does; without the flag it would be committed at once.
bool createThread(ThreadEntry entry, void* param, size_t stackBytes, ThreadHandle* out) {
    auto* start = new ThreadStart{entry, param};
    DWORD threadId = 0;
    HANDLE thread =
        CreateThread(nullptr, stackBytes, threadTrampoline, start, STACK_SIZE_PARAM_IS_A_RESERVATION, &threadId);
    if (thread == nullptr) {
        DWORD code = GetLastError();
        delete start;
        SetLastError(code);
        return false;
    }
    out->value = thread;
    return true;
}

// The handle is closed once the thread has ended, as pthread_join releases a thread.
void waitThread(ThreadHandle thread) {
    WaitForSingleObject(static_cast<HANDLE>(thread.value), INFINITE);
    CloseHandle(static_cast<HANDLE>(thread.value));
}

void exitProcess(int code) { std::exit(code); }

void exitImmediately(int code) { ExitProcess(static_cast<UINT>(code)); }

SystemError lastError() {
    SystemError error;
    DWORD code = GetLastError();
    error.code = static_cast<int32_t>(code);
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length != 0 && text != nullptr) {
        error.text = utf8FromWide(text, length);
        error.hasText = true;
        LocalFree(text);
    }
    return error;
}

DirStream* openDir(const char* path) { return win32OpenDir(path); }

const char* readDir(DirStream* stream) { return win32ReadDir(stream); }

bool entryIsFolder(DirStream* stream) { return win32EntryIsFolder(stream); }

int closeDir(DirStream* stream) { return win32CloseDir(stream); }

void removeEnvironmentVariable(const char* name) {
    std::wstring wideName;
    if (wideFromUtf8(name, &wideName)) SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

void* findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// Whether the C runtime turns LF into CR LF on this descriptor.
bool inTextMode(int descriptor) {
    int mode = _setmode(descriptor, _O_BINARY);
    if (mode == -1) return false;
    _setmode(descriptor, mode);
    return (mode & _O_TEXT) != 0;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

void writeThroughCRuntime(int descriptor, const std::string& narrow) {
    const char* next = narrow.data();
    size_t left = narrow.size();
    while (left > 0) {
        unsigned int chunk = left > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(left);
        int written = _write(descriptor, next, chunk);
        if (written <= 0) return;  // nobody to read it; the launch goes on
        next += written;
        left -= static_cast<size_t>(written);
    }
}

// A byte far past any log's end that writers of one file lock in turn.
constexpr DWORD kWriterLockHigh = 0x7FFFFFFF;
constexpr DWORD kWriterLockLow = 0xFFFFFFF0;

// A file shared by several launches is written by one of them at a time: an
// append-only handle lands each write at the end on Windows, but Wine finds
// the end and then writes there, so that two launches at once write over
// one another. The lock is on a byte no log reaches, so readers and the
// writes themselves are never held up by it. Where the handle cannot be
// locked (Windows may ask for read or write access to the data, which an
// append-only handle lacks, and needs no lock for it), the line is written
// all the same.
void writeWhole(HANDLE handle, const std::string& bytes, bool oneWriterAtATime) {
    OVERLAPPED region{};
    region.Offset = kWriterLockLow;
    region.OffsetHigh = kWriterLockHigh;
    const bool locked = oneWriterAtATime && LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region) != 0;
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handle, next, chunk, &written, nullptr) || written == 0) break;  // nobody to read it
        next += written;
        left -= written;
    }
    if (locked) UnlockFileEx(handle, 0, 1, 0, &region);
}

// Callers of a Windows program read its output in the ANSI code page, as the
// narrow strings of a launcher built on the A interfaces came out; text inside
// that code page keeps those bytes. Bytes that are not UTF-8 (a tail field or
// an override file written in the code page itself) go out as they came.
//
// The C runtime leaves a stream unbuffered when it is a character device (a
// console, NUL) and then writes a short fwrite one byte per system call, a
// WriteFile for every byte of the log. So the line goes out in one _write of
// the stream's descriptor, after whatever the stream still holds; _write keeps
// the stream's text mode (LF as CR LF).
//
// A file or a pipe takes the whole line in one WriteFile, translated here as
// _write would: _write cuts a text-mode line into pieces of its own buffer's
// size, and another launch writing the same log file lands between them.
void writeLogText(FILE* out, const std::string& text) {
    std::string narrow = ansiFromUtf8(text, IllFormedBytes::unchanged, nullptr);
    std::fflush(out);
    int descriptor = _fileno(out);
    if (descriptor < 0) return;  // a GUI process started without standard streams
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR) {
        writeThroughCRuntime(descriptor, narrow);
        return;
    }
    writeWhole(handle, inTextMode(descriptor) ? withCrLf(narrow) : narrow, type == FILE_TYPE_DISK);
}

// The VM reads its option strings in the ANSI code page (as the JDK's own
// launcher hands them over); a character outside it becomes "?" as there.
std::string vmOptionText(const std::string& text, bool* lost) {
    return ansiFromUtf8(text, IllFormedBytes::questionMark, lost);
}

bool pathExists(const char* path) {
    std::wstring widePath;
    return wideFromUtf8(path, &widePath) && GetFileAttributesW(widePath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// HotSpot finds its own home from GetModuleFileNameA into a MAX_PATH buffer,
// which counts the code page's bytes: a character of a double-byte code page
// (932, 936, 949, 950) takes two, so a path of fewer than MAX_PATH UTF-16
// units can still be cut there.
bool pathFitsNarrowInterfaces(const std::string& path) {
    std::wstring widePath;
    if (!wideFromUtf8(path.c_str(), &widePath)) return false;
    bool lost = false;
    const std::string narrow = ansiFromUtf8(path, IllFormedBytes::questionMark, &lost);
    return !lost && narrow.size() < MAX_PATH;
}

bool shortPath(const char* path, std::string* out) {
    std::wstring widePath;
    if (!wideFromUtf8(path, &widePath)) return false;
    DWORD needed = GetShortPathNameW(widePath.c_str(), nullptr, 0);
    if (needed == 0) return false;
    std::wstring buffer(needed, L'\0');
    DWORD written = GetShortPathNameW(widePath.c_str(), &buffer[0], needed);
    if (written == 0 || written >= needed) return false;
    *out = utf8FromWide(buffer.data(), written);
    return true;
}

bool localAppDataFolder(std::string* out) {
    DWORD needed = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (needed <= 1) return false;
    std::wstring buffer(needed, L'\0');
    DWORD written = GetEnvironmentVariableW(L"LOCALAPPDATA", &buffer[0], needed);
    if (written == 0 || written >= needed) return false;
    *out = utf8FromWide(buffer.data(), written);
    return true;
}

bool createFolder(const char* path) {
    std::wstring widePath;
    if (!wideFromUtf8(path, &widePath)) return false;
    if (CreateDirectoryW(widePath.c_str(), nullptr) != 0) return true;
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Appended by the system itself (FILE_APPEND_DATA without FILE_WRITE_DATA):
// each write lands at the end as one piece, whatever other launches write to
// the same file meanwhile; the C runtime's "a" would seek first and write
// after. Shared for reading, writing and deleting, so that another launch can
// write beside this one and move the file aside when it has grown. The
// stream is in text mode: the log file ends its lines in CR LF like the log
// on standard output.
FILE* openAppendFile(const char* path) {
    std::wstring widePath;
    if (!wideFromUtf8(path, &widePath)) return nullptr;
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
    HANDLE handle = CreateFileW(widePath.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_TEXT);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "a");
    if (file == nullptr) _close(descriptor);
    return file;
}

bool replaceFile(const char* from, const char* to) {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!wideFromUtf8(from, &wideFrom) || !wideFromUtf8(to, &wideTo)) return false;
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

PlatformApi systemPlatform() {
    PlatformApi api{};
    api.prepareProcess = prepareProcess;
    api.clockMs = clockMs;
    api.openFile = openFile;
    api.ownExecutablePath = ownExecutablePath;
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
    api.entryIsFolder = entryIsFolder;
    api.closeDir = closeDir;
    api.removeEnvironmentVariable = removeEnvironmentVariable;
    api.removeFromLoadedCRuntimes = win32RemoveFromLoadedCRuntimes;
    api.loadLibrary = win32LoadLibrary;
    api.findSymbol = findSymbol;
    api.streamReachesReader = win32StreamReachesReader;
    api.showFailureMessage = win32ShowFailureMessage;
    api.writeLogText = writeLogText;
    api.vmOptionText = vmOptionText;
    api.pathExists = pathExists;
    api.pathFitsNarrowInterfaces = pathFitsNarrowInterfaces;
    api.shortPath = shortPath;
    api.localAppDataFolder = localAppDataFolder;
    api.createFolder = createFolder;
    api.openAppendFile = openAppendFile;
    api.replaceFile = replaceFile;
    return api;
}
