#include "tests/hotspot-bridge/exit_code.h"

#include <unistd.h>
#include <windows.h>

#include <cstdint>

#include "tests/hotspot-bridge/hotspot_library.h"

namespace bridge {

namespace {

int exitPipe[2] = {-1, -1};

// A Wine thread: waits for the code and ends the process as Windows ends one.
DWORD WINAPI endThroughWindows(void*) {
    int32_t code = 0;
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof code)) {
        ssize_t read = ::read(exitPipe[0], reinterpret_cast<char*>(&code) + got, sizeof code - got);
        if (read <= 0) return 0;
        got += read;
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    return 0;
}

// HotSpot's exit hook, called on its own VM thread, which Wine does not know
// and which therefore may call no Windows function: it hands the code over
// and waits for the process to end (HotSpot exits itself if the hook returns).
void exitHook(jint code) {
    const int32_t value = code;
    if (::write(exitPipe[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
        for (;;) ::pause();
    }
}

}  // namespace

JavaVMOption windowsExitOption() {
    static char name[] = "exit";
    if (exitPipe[0] < 0) {
        HANDLE thread = nullptr;
        if (::pipe(exitPipe) == 0) thread = CreateThread(nullptr, 0, endThroughWindows, nullptr, 0, nullptr);
        if (thread == nullptr) {
            sayError("cannot start the thread that ends the process through Windows");
            return JavaVMOption{name, nullptr};
        }
        CloseHandle(thread);
    }
    return JavaVMOption{name, reinterpret_cast<void*>(&exitHook)};
}

}  // namespace bridge
