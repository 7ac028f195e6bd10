// Test helper: starts a program with exactly the given command line (argument
// 0 included) through CreateProcessA, with the standard handles inherited, and
// exits with the program's exit code (2 when the helper itself fails).
//
//   spawn run PROGRAM COMMAND-LINE
//       just starts it.
//   spawn lock FILE PROGRAM COMMAND-LINE
//       holds FILE open without sharing (no other open can read it) while
//       PROGRAM runs.
//   spawn vanish PROGRAM COMMAND-LINE
//       starts PROGRAM suspended, renames its file away (a running image may
//       be renamed, not deleted) and lets it run.
//   spawn pipe NAME PROGRAM COMMAND-LINE
//       holds the named pipe \\.\pipe\NAME open, ready for a client and
//       never writing to it (a client's read waits), while PROGRAM runs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "spawn: %s failed with error %lu\n", what, GetLastError());
    return 2;
}

bool start(const char* program, std::string commandLine, DWORD flags, PROCESS_INFORMATION* process) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    return CreateProcessA(program, &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                          process) != 0;
}

int finish(const PROCESS_INFORMATION& process) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
    PROCESS_INFORMATION process{};
    if (argc == 4 && std::strcmp(argv[1], "run") == 0) {
        if (!start(argv[2], argv[3], 0, &process)) return fail("CreateProcessA");
        return finish(process);
    }
    if (argc == 5 && std::strcmp(argv[1], "lock") == 0) {
        HANDLE held = CreateFileA(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE) return fail("CreateFileA");
        if (!start(argv[3], argv[4], 0, &process)) return fail("CreateProcessA");
        int code = finish(process);
        CloseHandle(held);
        return code;
    }
    if (argc == 4 && std::strcmp(argv[1], "vanish") == 0) {
        if (!start(argv[2], argv[3], CREATE_SUSPENDED, &process)) return fail("CreateProcessA");
        std::string away = std::string(argv[2]) + ".gone";
        if (!MoveFileA(argv[2], away.c_str())) {
            TerminateProcess(process.hProcess, 2);
            return fail("MoveFileA");
        }
        ResumeThread(process.hThread);
        return finish(process);
    }
    if (argc == 5 && std::strcmp(argv[1], "pipe") == 0) {
        std::string name = std::string("\\\\.\\pipe\\") + argv[2];
        HANDLE pipe =
            CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) return fail("CreateNamedPipeA");
        if (!start(argv[3], argv[4], 0, &process)) return fail("CreateProcessA");
        int code = finish(process);
        CloseHandle(pipe);
        return code;
    }
    std::fprintf(stderr,
                 "usage: spawn run PROGRAM COMMAND-LINE\n"
                 "       spawn lock FILE PROGRAM COMMAND-LINE\n"
                 "       spawn vanish PROGRAM COMMAND-LINE\n"
                 "       spawn pipe NAME PROGRAM COMMAND-LINE\n");
    return 2;
}
