// The bridge's exports: a Java runtime's jvm.dll for Windows code under Wine,
// running the Linux HotSpot of the runtime folder in the same process.
#include <windef.h>

#include <string>
#include <vector>

#include "tests/hotspot-bridge/bridge_jni.h"
#include "tests/hotspot-bridge/exit_code.h"
#include "tests/hotspot-bridge/hotspot_library.h"
#include "tests/hotspot-bridge/signals.h"
#include "tests/hotspot-bridge/tables.h"
#include "tests/hotspot-bridge/windows_view.h"

namespace bridge {

namespace {

// HotSpot's default heap cannot be reserved in a 32-bit process under Wine;
// put first with the current directory, so a heap size or a user.dir the
// caller gives still wins.
constexpr const char kHeapLimit[] = "-Xmx256m";

// The options HotSpot is created with. The VM may keep pointers into them,
// so they live as long as the process.
struct HotSpotOptions {
    std::vector<std::string> texts;
    std::vector<JavaVMOption> options;
};

HotSpotOptions& hotSpotOptions() {
    static auto* kept = new HotSpotOptions;
    return *kept;
}

JavaVMInitArgs hotSpotArguments(const JavaVMInitArgs& windowsArgs) {
    HotSpotOptions& kept = hotSpotOptions();
    kept.texts = {kHeapLimit, currentDirectoryOption()};
    const size_t own = kept.texts.size();
    for (jint i = 0; i < windowsArgs.nOptions; ++i) {
        kept.texts.push_back(hotSpotOption(windowsArgs.options[i].optionString));
    }
    kept.options.clear();
    for (size_t i = 0; i < own; ++i) kept.options.push_back(JavaVMOption{&kept.texts[i][0], nullptr});
    kept.options.push_back(windowsExitOption());
    // extraInfo goes through as given: the launcher sets none, and a hook
    // ("exit", "abort", "vfprintf") would need a thunk of its own.
    for (jint i = 0; i < windowsArgs.nOptions; ++i) {
        kept.options.push_back(
            JavaVMOption{&kept.texts[static_cast<size_t>(i) + own][0], windowsArgs.options[i].extraInfo});
    }
    JavaVMInitArgs args = windowsArgs;
    args.nOptions = static_cast<jint>(kept.options.size());
    args.options = kept.options.data();
    return args;
}

}  // namespace

}  // namespace bridge

using namespace bridge;

extern "C" jint WINAPI JNI_CreateJavaVM(BridgedHandle** vm, BridgedHandle** env, void* rawArgs) {
    std::string windowsHome;
    std::string unixHome;
    std::string variant;
    if (!ownRuntimeFolder(&windowsHome, &unixHome, &variant)) failAsHotSpotWithoutBootModules();
    const HotSpot* vmLibrary = hotSpot();
    if (vmLibrary == nullptr) return JNI_ERR;
    if (vm == nullptr || env == nullptr || rawArgs == nullptr) return JNI_ERR;
    mirrorJavaOptionVariables();
    JavaVMInitArgs args = hotSpotArguments(*static_cast<const JavaVMInitArgs*>(rawArgs));
    Handle* hotSpotVm = nullptr;
    Handle* hotSpotEnv = nullptr;
    jint result = vmLibrary->createJavaVM(&hotSpotVm, reinterpret_cast<void**>(&hotSpotEnv), &args);
    if (result != JNI_OK) return result;
    settleSignalsAfterCreation();
    *vm = bridgedVm(hotSpotVm);
    *env = bridgedEnv(hotSpotEnv);
    return JNI_OK;
}

extern "C" jint WINAPI JNI_GetDefaultJavaVMInitArgs(void* args) {
    const HotSpot* vmLibrary = hotSpot();
    return vmLibrary == nullptr ? JNI_ERR : vmLibrary->getDefaultJavaVMInitArgs(args);
}

extern "C" jint WINAPI JNI_GetCreatedJavaVMs(BridgedHandle** vms, jsize capacity, jsize* count) {
    const HotSpot* vmLibrary = hotSpot();
    if (vmLibrary == nullptr) return JNI_ERR;
    Handle* hotSpotVm = nullptr;
    jsize found = 0;
    jint result = vmLibrary->getCreatedJavaVMs(&hotSpotVm, 1, &found);
    if (result != JNI_OK) return result;
    BridgedHandle* vm = existingBridgedVm();
    jsize made = found > 0 && vm != nullptr ? 1 : 0;
    if (count != nullptr) *count = made;
    if (made == 1 && capacity > 0 && vms != nullptr) vms[0] = vm;
    return JNI_OK;
}
