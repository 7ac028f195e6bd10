#include "tests/hotspot-bridge/hotspot_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace bridge {

namespace {

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The Unix path that Wine loaded this library from.
bool ownFile(std::string* path) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&hotSpot), &info) == 0 || info.dli_fname == nullptr) return false;
    *path = info.dli_fname;
    return path->find('/') != std::string::npos;
}

template <typename Function>
bool resolve(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    if (*function == nullptr) sayError("%s not found in HotSpot", name);
    return *function != nullptr;
}

bool load(HotSpot* loaded) {
    std::string self;
    if (!ownFile(&self)) {
        sayError("cannot find the bridge's own file");
        return false;
    }
    // <runtime folder>/bin/<variant>/jvm.dll
    std::string variantFolder = parentOf(self);
    std::string variant = nameOf(variantFolder);
    std::string runtimeFolder = parentOf(parentOf(variantFolder));
    std::string libjvm = runtimeFolder + "/lib/" + variant + "/libjvm.so";
    void* library = dlopen(libjvm.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        sayError("cannot load %s: %s", libjvm.c_str(), dlerror());
        return false;
    }
    return resolve(library, "JNI_CreateJavaVM", &loaded->createJavaVM) &&
           resolve(library, "JNI_GetDefaultJavaVMInitArgs", &loaded->getDefaultJavaVMInitArgs) &&
           resolve(library, "JNI_GetCreatedJavaVMs", &loaded->getCreatedJavaVMs);
}

}  // namespace

void sayError(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = "[HotSpotBridge] ";
    line.append(text, length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof text - 1));
    line += '\n';
    // Straight to the descriptor: the bridge has no stream of the Windows side's.
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
}

const HotSpot* hotSpot() {
    static HotSpot loaded{};
    static const bool ok = load(&loaded);
    return ok ? &loaded : nullptr;
}

}  // namespace bridge
