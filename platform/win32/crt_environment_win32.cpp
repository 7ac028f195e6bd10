#include "platform/win32/crt_environment_win32.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/utf16_win32.h"

namespace {

// The C runtimes of the VMs a runtime folder may hold (msvcr71 for Java 6,
// msvcr100 for 7 and 8, msvcr120, the universal one from 9 on through its API
// set), and the system's msvcrt. Only looked up: a runtime that is not in the
// process has no copy to clear, and loading one would make a fresh copy.
const wchar_t* const kCRuntimes[] = {
    L"msvcr71.dll", L"msvcr100.dll", L"msvcr120.dll",
    L"msvcrt.dll",  L"ucrtbase.dll", L"api-ms-win-crt-environment-l1-1-0.dll",
};

using WidePutEnvS = int(__cdecl*)(const wchar_t*, const wchar_t*);
using PutEnvS = int(__cdecl*)(const char*, const char*);
using PutEnv = int(__cdecl*)(const char*);

template <typename Function>
Function findExport(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Through the runtime's own entry; an empty value removes the variable. Older
// runtimes have only _putenv, which takes "NAME=" for the removal.
void removeFrom(HMODULE crt, const char* name, const std::wstring& wideName) {
    if (auto wideRemove = findExport<WidePutEnvS>(crt, "_wputenv_s")) {
        wideRemove(wideName.c_str(), L"");
    } else if (auto remove = findExport<PutEnvS>(crt, "_putenv_s")) {
        remove(name, "");
    } else if (auto assign = findExport<PutEnv>(crt, "_putenv")) {
        assign((std::string(name) + "=").c_str());
    }
}

using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);

bool isCRuntimeName(const wchar_t* baseName) {
    for (const wchar_t* runtime : kCRuntimes) {
        if (_wcsicmp(baseName, runtime) == 0) return true;
    }
    return false;
}

// The process's modules from the loader's own list (K32EnumProcessModules,
// in kernel32 from Windows 7 on); false where that is missing or fails.
bool loadedModules(std::vector<HMODULE>* modules) {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32");
    auto enumModules = kernel32 == nullptr ? nullptr
                                           : reinterpret_cast<EnumProcessModulesFn>(reinterpret_cast<void*>(
                                                 GetProcAddress(kernel32, "K32EnumProcessModules")));
    if (enumModules == nullptr) return false;
    modules->assign(64, nullptr);
    for (;;) {
        DWORD room = static_cast<DWORD>(modules->size() * sizeof(HMODULE));
        DWORD needed = 0;
        if (!enumModules(GetCurrentProcess(), modules->data(), room, &needed)) return false;
        if (needed <= room) {
            modules->resize(needed / sizeof(HMODULE));
            return true;
        }
        modules->assign(needed / sizeof(HMODULE) + 16, nullptr);
    }
}

// The C runtimes in the process, each once. Walking the loader's list costs
// little; a GetModuleHandleW of a name that is not loaded searches the DLL
// path for the file first (under Wine, a folder listing for each name).
std::vector<HMODULE> loadedCRuntimes() {
    std::vector<HMODULE> found;
    std::vector<HMODULE> modules;
    if (loadedModules(&modules)) {
        std::vector<wchar_t> path(32768);
        for (HMODULE module : modules) {
            DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0 || length >= path.size()) continue;
            const wchar_t* baseName = path.data();
            for (DWORD i = 0; i < length; ++i) {
                if (path[i] == L'\\' || path[i] == L'/') baseName = path.data() + i + 1;
            }
            if (isCRuntimeName(baseName)) found.push_back(module);
        }
        return found;
    }
    // An API set name and its host may be one module.
    for (const wchar_t* runtime : kCRuntimes) {
        HMODULE crt = GetModuleHandleW(runtime);
        if (crt == nullptr) continue;
        bool seen = false;
        for (HMODULE module : found) seen = seen || module == crt;
        if (!seen) found.push_back(crt);
    }
    return found;
}

}  // namespace

void win32RemoveFromLoadedCRuntimes(const char* const* names, size_t count) {
    std::vector<std::wstring> wideNames(count);
    for (size_t i = 0; i < count; ++i) {
        if (!wideFromUtf8(names[i], &wideNames[i])) return;
    }
    // The launcher's own runtime, whichever it is linked against.
    for (const std::wstring& wideName : wideNames) _wputenv((wideName + L"=").c_str());
    for (HMODULE crt : loadedCRuntimes()) {
        for (size_t i = 0; i < count; ++i) removeFrom(crt, names[i], wideNames[i]);
    }
}
