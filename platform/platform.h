// The launcher's only door to the operating system.
//
// Everything with a side effect beyond the standard streams goes through the
// one table returned by platform(): files, the clock, threads, process exit,
// error codes, directory listing, the environment, libraries, the encoding of
// the log and of the VM's options. Each build links exactly one implementation
// (win32/ or posix/). Tests replace single entries to make a call fail or to
// observe it, and restore the table afterwards.
//
// Every string that crosses the table is UTF-8: paths, names, error texts. The
// Windows implementation converts at its edge and calls only the wide (W)
// interfaces, so no text passes through the ANSI code page on its way in; a
// path that is not valid UTF-8 names no file there (the call fails with
// ERROR_NO_UNICODE_TRANSLATION). POSIX passes the bytes through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A failed system call as the system describes it.
struct SystemError {
    int32_t code = 0;
    std::string text;      // the system's own text, untrimmed
    bool hasText = false;  // false when the system has no text for the code
};

struct ThreadHandle {
    void* value = nullptr;
};

using ThreadEntry = void (*)(void* param);

// An open directory listing; its layout belongs to the implementation.
struct DirStream;

struct PlatformApi {
    // Process-wide settings made once at start, before the first log line: a
    // write to a standard stream whose reader has gone must fail rather than
    // end the process (as it does on Windows).
    void (*prepareProcess)();

    // Milliseconds since an arbitrary fixed point, wrapping at 2^32
    // (timeGetTime on Windows, the monotonic clock cut to 32 bits elsewhere).
    uint32_t (*clockMs)();

    // Opens a regular file for reading, or returns nullptr. `text` asks for the
    // C runtime's text-mode translation where the system has one (CR LF reads
    // as LF, 1A ends the file on Windows); other systems read bytes unchanged.
    // Folders, pipes and devices are refused without blocking.
    FILE* (*openFile)(const char* path, bool text);

    // Fills `out` with the full path of the running executable as the system
    // recorded it when the process started (GetModuleFileNameW of the process
    // image, read into a buffer that grows up to 32,768 characters; the target
    // of /proc/self/exe), whatever argument 0 says. Where Linux cannot show
    // that link (a path past its limit, no /proc), the name the image was
    // started by, which may be relative to the current directory. False when
    // the system cannot tell; lastError() then tells why.
    bool (*ownExecutablePath)(std::string* out);

    // Fills `out` with the process's current directory; false if it cannot be
    // read, leaving `out` unchanged.
    bool (*currentDirectory)(std::string* out);

    // Makes `path` the current directory; false on failure.
    bool (*setCurrentDirectory)(const char* path);

    // True when the system can set a DLL search directory (SetDllDirectoryW is
    // looked up at run time in the loaded kernel32; absent elsewhere).
    bool (*dllDirectorySupported)();

    // Sets the DLL search directory; an empty path takes the current
    // directory out of the search order, nullptr restores the default order.
    // Does nothing where dllDirectorySupported() is false.
    void (*setDllDirectory)(const char* pathOrNull);

    // Starts `entry(param)` on a new thread whose stack reserves `stackBytes`
    // (Windows: a reservation, STACK_SIZE_PARAM_IS_A_RESERVATION, committed
    // as the thread grows; POSIX: the thread attribute's stack size). False
    // when no thread could be created, a size the system refuses included;
    // lastError() then tells why.
    bool (*createThread)(ThreadEntry entry, void* param, size_t stackBytes, ThreadHandle* out);

    // Blocks until the thread has ended, without a time limit, and releases
    // the handle, which names no thread afterwards.
    void (*waitThread)(ThreadHandle thread);

    // Ends the process through the C runtime's exit (streams are flushed).
    void (*exitProcess)(int code);

    // Ends the process at once, skipping the C runtime's exit processing
    // (ExitProcess on Windows, _exit elsewhere).
    void (*exitImmediately)(int code);

    // The calling thread's last error (GetLastError / errno) with its text.
    // Must be called directly after the failed call.
    SystemError (*lastError)();

    // The error of the last failed loadLibrary on this thread (GetLastError
    // on Windows, dlerror's text elsewhere).
    SystemError (*lastLibraryError)();

    // Opens a listing of `path`, or returns nullptr and sets errno (EINVAL for
    // a null or empty name, ENOMEM, or the system's reason).
    DirStream* (*openDir)(const char* path);

    // The next entry's name, valid until the next call on the stream, or
    // nullptr at the end of the listing (a read failure counts as the end).
    const char* (*readDir)(DirStream* stream);

    // Whether the entry readDir last handed out is a folder (a link to a
    // folder counts as one); false before the first entry and after the last.
    // Windows' listing holds the answer; POSIX asks the system only where the
    // listing's entry type leaves it open (a link, or no type).
    bool (*entryIsFolder)(DirStream* stream);

    // Ends the listing and releases the stream: 0, or -1 with errno EBADF.
    int (*closeDir)(DirStream* stream);

    // Removes a variable from the process environment.
    void (*removeEnvironmentVariable)(const char* name);

    // Removes the `count` variables `names` from every C runtime loaded in
    // the process, each of which getenv reads its own copy of the environment
    // from, made when that runtime started (Windows: the launcher's own and
    // those a VM library brings). Nothing beyond removeEnvironmentVariable
    // where the process has one C library.
    void (*removeFromLoadedCRuntimes)(const char* const* names, size_t count);

    // Loads a shared library by full path; nullptr on failure. On Windows the
    // libraries it imports are searched only in its own folder, in
    // `dependencyFolder` (when not null) and in the system folder, never
    // beside the executable or in the current directory (LoadLibraryExW with
    // the LOAD_LIBRARY_SEARCH flags and AddDllDirectory, looked up at run
    // time; where the system lacks them, a plain load by full path). The
    // folder stays added for the life of the process: libraries loaded later
    // with the same flags find their companions there too.
    // Elsewhere the library's own run path decides and the folder is unused.
    void* (*loadLibrary)(const char* path, const char* dependencyFolder);

    // Looks up an exported symbol; nullptr when the library has none.
    void* (*findSymbol)(void* library, const char* name);

    // Whether text written to `stream` reaches anything: the stream stands
    // for a file, a pipe or a device of the system (Windows: GetFileType of
    // its handle knows what it is; POSIX: its descriptor is open). False for
    // a standard stream the program was started without, as a GUI program
    // started from Explorer or cmd has none, whose lines go nowhere.
    bool (*streamReachesReader)(FILE* stream);

    // Shows `text` under `title` in a message the user has to dismiss
    // (MessageBoxW, with user32 loaded only then) and returns when it is
    // dismissed. Does nothing where the system has no such message.
    void (*showFailureMessage)(const std::string& title, const std::string& text);

    // Writes UTF-8 text to a log stream. POSIX writes the bytes unchanged; on
    // Windows, where readers of a program's output expect the ANSI code page,
    // the text is converted to it without best-fit mapping: a character the
    // code page cannot hold goes out as "?", and bytes that are not UTF-8
    // (text that came in the code page itself) go out unchanged.
    void (*writeLogText)(FILE* out, const std::string& text);

    // A VM option string (UTF-8) in the encoding the VM reads its options in:
    // unchanged on POSIX; on Windows the system (ANSI) code page, converted
    // without best-fit mapping, with "?" for each character the code page
    // cannot hold and for each ill-formed part. `*lost` tells whether any
    // character became "?".
    std::string (*vmOptionText)(const std::string& text, bool* lost);

    // Whether anything is at `path` (a file, a folder, a device): tells a
    // file that is absent from one that cannot be opened.
    bool (*pathExists)(const char* path);

    // Whether a program that reads `path` through the narrow (ANSI)
    // interfaces into a MAX_PATH buffer gets it whole, as the VM library's
    // own module path is read: on Windows, every character is in the system
    // code page and the path's bytes in that code page (WideCharToMultiByte's
    // length), terminator included, fit MAX_PATH; always elsewhere.
    bool (*pathFitsNarrowInterfaces)(const std::string& path);

    // The system's short (8.3) form of an existing path (GetShortPathNameW),
    // which is the path itself where its volume keeps no short names; false
    // where the call fails or the system has no short names (POSIX).
    bool (*shortPath)(const char* path, std::string* out);

    // The user's folder for an application's local files: %LOCALAPPDATA% on
    // Windows; $XDG_STATE_HOME (when absolute) or ~/.local/state elsewhere.
    // False when neither is known.
    bool (*localAppDataFolder)(std::string* out);

    // Makes a folder; true when it exists afterwards (made now or before).
    bool (*createFolder)(const char* path);

    // Opens a file for appending bytes, creating it when absent; nullptr on
    // failure. Refuses what is not a regular file (a folder, a device).
    FILE* (*openAppendFile)(const char* path);

    // Renames a file, replacing one at the new name; false on failure.
    bool (*replaceFile)(const char* from, const char* to);
};

// The table in use. Entries may be replaced (by tests); the defaults are the
// system's own implementation.
PlatformApi& platform();

// A fresh copy of the system's own implementation, for restoring the table.
PlatformApi systemPlatform();
