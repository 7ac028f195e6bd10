// POSIX implementation of the platform table (the Linux launcher).
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/open_handles.h"
#include "platform/platform.h"

struct DirStream {
    DIR* dir;
    dirent* last;  // the entry last handed out, or nullptr
};

namespace {

// dlerror's text is only available once; keep it for the report that follows.
thread_local std::string lastDlError;

uint32_t clockMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void ignoreSignal(int) {}

void prepareProcess() {
    // A handler rather than SIG_IGN: an ignored signal would be inherited by
    // the processes the Java application starts.
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

FILE* openFile(const char* path, bool /*text*/) {
    // Opened without blocking, so that a named pipe cannot stall the start.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

// The kernel's own link to the image that runs; a file removed since shows
// with " (deleted)" after its name, which then opens nothing. Where the link
// cannot be read (a path longer than the kernel shows, no /proc), the name
// the image was started by (the file execve was given, whatever argument 0
// says): a relative name is relative to the current directory, still the one
// of the start, and opens where its absolute form may be too long to.
bool ownExecutablePath(std::string* out) {
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (length < 0) break;
        // A link that fills the buffer may have been cut: read it again with more room.
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            *out = buffer;
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
    int linkError = errno;
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (started == nullptr || *started == '\0') {
        errno = linkError;
        return false;
    }
    std::string path = started;
    while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
    *out = path;
    return true;
}

bool currentDirectory(std::string* out) {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(&buffer[0], buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            *out = buffer;
            return true;
        }
        if (errno != ERANGE) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool setCurrentDirectory(const char* path) { return chdir(path) == 0; }

bool dllDirectorySupported() { return false; }

void setDllDirectory(const char*) {}

struct ThreadStart {
    ThreadEntry entry;
    void* param;
};

void* threadTrampoline(void* raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    start.entry(start.param);
    return nullptr;
}

bool createThread(ThreadEntry entry, void* param, size_t stackBytes, ThreadHandle* out) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        errno = rc;
        return false;
    }
    // A size below the system's minimum (EINVAL) is refused, not replaced by
    // the default: the thread would not have the stack it was asked for.
    rc = pthread_attr_setstacksize(&attr, stackBytes);
    if (rc != 0) {
        pthread_attr_destroy(&attr);
        errno = rc;
        return false;
    }
    auto* start = new ThreadStart{entry, param};
    pthread_t thread;
    rc = pthread_create(&thread, &attr, threadTrampoline, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        errno = rc;
        return false;
    }
    // The handle carries the thread id itself, so nothing is left to release.
    static_assert(sizeof(pthread_t) <= sizeof(void*), "a thread id fits the handle");
    std::memcpy(&out->value, &thread, sizeof thread);
    return true;
}

void waitThread(ThreadHandle handle) {
    pthread_t thread;
    std::memcpy(&thread, &handle.value, sizeof thread);
    pthread_join(thread, nullptr);
}

// A descriptor closed, as a parent may start a program.
bool streamReachesReader(FILE* stream) {
    int descriptor = fileno(stream);
    return descriptor >= 0 && fcntl(descriptor, F_GETFD) != -1;
}

// A Linux launcher has no message of its own to show: its starters read the log.
void showFailureMessage(const std::string&, const std::string&) {}

void exitProcess(int code) { std::exit(code); }

void exitImmediately(int code) { _exit(code); }

SystemError lastError() {
    SystemError error;
    error.code = errno;
    const char* text = std::strerror(error.code);
    if (text != nullptr) {
        error.text = text;
        error.hasText = true;
    }
    return error;
}

SystemError lastLibraryError() {
    // dlopen has no error code of its own (errno is left unspecified); its
    // text says what went wrong.
    SystemError error;
    error.code = 0;
    error.text = lastDlError;
    error.hasText = !lastDlError.empty();
    return error;
}

DirStream* openDir(const char* path) {
    if (path == nullptr || *path == '\0') {
        errno = EINVAL;
        return nullptr;
    }
    DIR* dir = opendir(path);
    if (dir == nullptr) return nullptr;
    return new DirStream{dir, nullptr};
}

const char* readDir(DirStream* stream) {
    if (stream == nullptr) {
        errno = EBADF;
        return nullptr;
    }
    stream->last = readdir(stream->dir);
    return stream->last != nullptr ? stream->last->d_name : nullptr;
}

// The entry's type from the listing; a link (the runtime folder may be one)
// or a file system without types is asked about the entry itself.
bool entryIsFolder(DirStream* stream) {
    if (stream == nullptr || stream->last == nullptr) return false;
    unsigned char type = stream->last->d_type;
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat info {};
    return fstatat(dirfd(stream->dir), stream->last->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

int closeDir(DirStream* stream) {
    if (stream == nullptr) {
        errno = EBADF;
        return -1;
    }
    int rc = closedir(stream->dir);
    delete stream;
    return rc == 0 ? 0 : -1;
}

void removeEnvironmentVariable(const char* name) { unsetenv(name); }

// The C library's environment is the process's: unsetenv has removed it.
void removeFromLoadedCRuntimes(const char* const*, size_t) {}

// The dynamic loader maps an ELF file's segments as its headers describe them
// and dies of SIGBUS when a segment lies past the file's end (a truncated
// library), so such a file is refused before dlopen sees it. Files that are
// not 64-bit ELF are left to dlopen, which names what is wrong with them.
bool segmentPastEnd(FILE* file) {
    bool past = false;
    Elf64_Ehdr header{};
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fread(&header, sizeof header, 1, file) == 1 &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
        header.e_phentsize == sizeof(Elf64_Phdr)) {
        const uint64_t size = static_cast<uint64_t>(info.st_size);
        past = header.e_phoff > size || header.e_phnum * uint64_t{sizeof(Elf64_Phdr)} > size - header.e_phoff;
        if (!past && std::fseek(file, static_cast<long>(header.e_phoff), SEEK_SET) == 0) {
            for (unsigned i = 0; i < header.e_phnum && !past; ++i) {
                Elf64_Phdr segment{};
                if (std::fread(&segment, sizeof segment, 1, file) != 1) break;
                past = segment.p_type == PT_LOAD &&
                       (segment.p_offset > size || segment.p_filesz > size - segment.p_offset);
            }
        }
    }
    return past;
}

// The library is opened as every other file is, without blocking and only
// when it is a regular file: dlopen's own open of a named pipe waits for a
// writer that never comes. A path that does not open at all is left to
// dlopen, which says why.
void* loadLibrary(const char* path, const char*) {
    {
        OpenFile opened(openFile(path, false));
        if (!opened && (errno == EISDIR || errno == EINVAL)) {
            lastDlError = std::string(path) + ": not a regular file";
            return nullptr;
        }
        if (opened && segmentPastEnd(opened.get())) {
            lastDlError = std::string(path) + ": file is truncated: a segment lies past its end";
            return nullptr;
        }
    }
    void* library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        const char* text = dlerror();
        lastDlError = text != nullptr ? text : "";
    }
    return library;
}

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

// The log is UTF-8, as everything inside the launcher. The line goes out in
// one write of the stream's descriptor, after whatever the stream still holds:
// the C library cuts a line longer than its buffer into several, and another
// launch appending to the same log file lands between them.
void writeLogText(FILE* out, const std::string& text) {
    std::fflush(out);
    int descriptor = fileno(out);
    if (descriptor < 0) {
        // A stream without a descriptor of its own (a memory stream) takes
        // the text through the C library; no other process shares it.
        std::fwrite(text.data(), 1, text.size(), out);
        return;
    }
    const char* next = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = write(descriptor, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nobody to read it; the launch goes on
        next += written;
        left -= static_cast<size_t>(written);
    }
}

// The VM reads its options as the platform's strings, UTF-8 here.
std::string vmOptionText(const std::string& text, bool* lost) {
    *lost = false;
    return text;
}

bool pathExists(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0;
}

bool pathFitsNarrowInterfaces(const std::string&) { return true; }

bool shortPath(const char*, std::string*) {
    errno = ENOSYS;
    return false;
}

bool localAppDataFolder(std::string* out) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        *out = state;
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return false;
    *out = std::string(home) + "/.local/state";
    return true;
}

bool createFolder(const char* path) {
    if (mkdir(path, 0777) == 0) return true;
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

FILE* openAppendFile(const char* path) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "ab");
    if (file == nullptr) close(fd);
    return file;
}

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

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
    api.lastLibraryError = lastLibraryError;
    api.openDir = openDir;
    api.readDir = readDir;
    api.entryIsFolder = entryIsFolder;
    api.closeDir = closeDir;
    api.removeEnvironmentVariable = removeEnvironmentVariable;
    api.removeFromLoadedCRuntimes = removeFromLoadedCRuntimes;
    api.loadLibrary = loadLibrary;
    api.findSymbol = findSymbol;
    api.streamReachesReader = streamReachesReader;
    api.showFailureMessage = showFailureMessage;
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
