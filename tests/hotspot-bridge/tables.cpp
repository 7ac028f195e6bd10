#include "tests/hotspot-bridge/tables.h"

#include <unistd.h>
#include <windef.h>

#include <array>
#include <cstdarg>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/hotspot-bridge/hotspot_library.h"

namespace bridge {

namespace {

using EnvTable = std::array<void*, envSlotCount>;
using VmTable = std::array<void*, vmSlotCount>;

// HotSpot's entry of a slot, with the types the caller gives it.
template <typename Function>
Function hotSpotEntry(Handle* handle, size_t slot) {
    return reinterpret_cast<Function>(handle->functions[slot]);
}

Handle* hotSpotEnv(BridgedHandle* env) { return env->hotSpot; }

// The signatures of the method IDs handed out, which say how to read the
// variadic arguments of a call: their layout differs between the Windows
// and the system convention on x86-64.
struct MethodSignatures {
    std::mutex lock;
    std::map<jmethodID, std::string> byMethod;
};

MethodSignatures& methodSignatures() {
    static auto* signatures = new MethodSignatures;
    return *signatures;
}

void rememberSignature(jmethodID method, const char* signature) {
    MethodSignatures& signatures = methodSignatures();
    std::lock_guard<std::mutex> hold(signatures.lock);
    signatures.byMethod[method] = signature;
}

bool signatureOf(jmethodID method, std::string* signature) {
    MethodSignatures& signatures = methodSignatures();
    std::lock_guard<std::mutex> hold(signatures.lock);
    auto found = signatures.byMethod.find(method);
    if (found == signatures.byMethod.end()) return false;
    *signature = found->second;
    return true;
}

[[noreturn]] void unbridged(const char* table, size_t slot) {
    sayError("%s slot %u is not bridged", table, static_cast<unsigned>(slot));
    _exit(kUnbridgedSlotExitCode);
}

// Never returns, so the callee-cleans convention needs no parameter list.
template <size_t Slot>
void WINAPI envStub() {
    unbridged("JNIEnv", Slot);
}

template <size_t Slot>
void WINAPI vmStub() {
    unbridged("JavaVM", Slot);
}

template <size_t... Index>
EnvTable envStubs(std::index_sequence<Index...>) {
    return EnvTable{reinterpret_cast<void*>(&envStub<Index>)...};
}

template <size_t... Index>
VmTable vmStubs(std::index_sequence<Index...>) {
    return VmTable{reinterpret_cast<void*>(&vmStub<Index>)...};
}

// Forwards a JNIEnv function with a fixed parameter list.
template <size_t Slot, typename Result, typename... Parameters>
Result WINAPI forward(BridgedHandle* env, Parameters... parameters) {
    using Function = Result (*)(Handle*, Parameters...);
    Handle* target = hotSpotEnv(env);
    return hotSpotEntry<Function>(target, Slot)(target, parameters...);
}

jmethodID WINAPI getStaticMethodID(BridgedHandle* env, jclass clazz, const char* name, const char* signature) {
    using Function = jmethodID (*)(Handle*, jclass, const char*, const char*);
    Handle* target = hotSpotEnv(env);
    jmethodID method = hotSpotEntry<Function>(target, GetStaticMethodIDSlot)(target, clazz, name, signature);
    if (method != nullptr) rememberSignature(method, signature);
    return method;
}

// Reads one argument per parameter of the signature, with the default
// promotions of a variadic call.
bool readArguments(const std::string& signature, __ms_va_list& arguments, std::vector<jvalue>* values) {
    size_t at = signature.find('(');
    if (at == std::string::npos) return false;
    for (++at; at < signature.size() && signature[at] != ')'; ++at) {
        jvalue value{};
        char type = signature[at];
        bool array = false;
        while (type == '[') {
            array = true;
            type = signature[++at];
        }
        if (type == 'L') {
            at = signature.find(';', at);
            if (at == std::string::npos) return false;
        }
        if (array || type == 'L') {
            value.l = va_arg(arguments, jobject);
        } else if (type == 'J') {
            value.j = va_arg(arguments, jlong);
        } else if (type == 'D' || type == 'F') {
            double number = va_arg(arguments, double);
            if (type == 'D')
                value.d = number;
            else
                value.f = static_cast<float>(number);
        } else {
            int number = va_arg(arguments, int);
            switch (type) {
                case 'Z':
                    value.z = static_cast<jboolean>(number);
                    break;
                case 'B':
                    value.b = static_cast<jbyte>(number);
                    break;
                case 'C':
                    value.c = static_cast<jchar>(number);
                    break;
                case 'S':
                    value.s = static_cast<jshort>(number);
                    break;
                case 'I':
                    value.i = number;
                    break;
                default:
                    return false;
            }
        }
        values->push_back(value);
    }
    return at < signature.size();
}

// Through HotSpot's array form: a variadic list cannot be handed on as it is,
// since the two conventions lay it out differently on x86-64.
void WINAPIV callStaticVoidMethod(BridgedHandle* env, jclass clazz, jmethodID method, ...) {
    std::string signature;
    if (!signatureOf(method, &signature)) {
        sayError("CallStaticVoidMethod with a method ID the bridge did not hand out");
        _exit(kUnbridgedSlotExitCode);
    }
    std::vector<jvalue> values;
    __ms_va_list arguments;
    __ms_va_start(arguments, method);
    bool read = readArguments(signature, arguments, &values);
    __ms_va_end(arguments);
    if (!read) {
        sayError("CallStaticVoidMethod with a method signature the bridge cannot read: %s", signature.c_str());
        _exit(kUnbridgedSlotExitCode);
    }
    using Function = void (*)(Handle*, jclass, jmethodID, const jvalue*);
    Handle* target = hotSpotEnv(env);
    hotSpotEntry<Function>(target, CallStaticVoidMethodASlot)(target, clazz, method, values.data());
}

// Forwards a JavaVM function that takes only the VM.
template <size_t Slot>
jint WINAPI forwardVm(BridgedHandle* vm) {
    using Function = jint (*)(Handle*);
    return hotSpotEntry<Function>(vm->hotSpot, Slot)(vm->hotSpot);
}

void* const* envTable() {
    static EnvTable* table = [] {
        auto* made = new EnvTable(envStubs(std::make_index_sequence<envSlotCount>()));
        EnvTable& t = *made;
        t[FindClassSlot] = reinterpret_cast<void*>(&forward<FindClassSlot, jclass, const char*>);
        t[ExceptionOccurredSlot] = reinterpret_cast<void*>(&forward<ExceptionOccurredSlot, jthrowable>);
        t[ExceptionDescribeSlot] = reinterpret_cast<void*>(&forward<ExceptionDescribeSlot, void>);
        t[ExceptionClearSlot] = reinterpret_cast<void*>(&forward<ExceptionClearSlot, void>);
        t[IsAssignableFromSlot] = reinterpret_cast<void*>(&forward<IsAssignableFromSlot, jboolean, jclass, jclass>);
        t[NewObjectASlot] =
            reinterpret_cast<void*>(&forward<NewObjectASlot, jobject, jclass, jmethodID, const jvalue*>);
        t[GetObjectClassSlot] = reinterpret_cast<void*>(&forward<GetObjectClassSlot, jclass, jobject>);
        t[GetMethodIDSlot] =
            reinterpret_cast<void*>(&forward<GetMethodIDSlot, jmethodID, jclass, const char*, const char*>);
        t[CallObjectMethodASlot] =
            reinterpret_cast<void*>(&forward<CallObjectMethodASlot, jobject, jobject, jmethodID, const jvalue*>);
        t[CallVoidMethodASlot] =
            reinterpret_cast<void*>(&forward<CallVoidMethodASlot, void, jobject, jmethodID, const jvalue*>);
        t[GetStringUTFCharsSlot] =
            reinterpret_cast<void*>(&forward<GetStringUTFCharsSlot, const char*, jstring, jboolean*>);
        t[ReleaseStringUTFCharsSlot] =
            reinterpret_cast<void*>(&forward<ReleaseStringUTFCharsSlot, void, jstring, const char*>);
        t[GetStaticMethodIDSlot] = reinterpret_cast<void*>(&getStaticMethodID);
        t[CallStaticVoidMethodSlot] = reinterpret_cast<void*>(&callStaticVoidMethod);
        t[NewStringUTFSlot] = reinterpret_cast<void*>(&forward<NewStringUTFSlot, jstring, const char*>);
        t[NewObjectArraySlot] =
            reinterpret_cast<void*>(&forward<NewObjectArraySlot, jobjectArray, jsize, jclass, jobject>);
        t[SetObjectArrayElementSlot] =
            reinterpret_cast<void*>(&forward<SetObjectArrayElementSlot, void, jobjectArray, jsize, jobject>);
        return made;
    }();
    return table->data();
}

void* const* vmTable() {
    static VmTable* table = [] {
        auto* made = new VmTable(vmStubs(std::make_index_sequence<vmSlotCount>()));
        (*made)[DestroyJavaVMSlot] = reinterpret_cast<void*>(&forwardVm<DestroyJavaVMSlot>);
        (*made)[DetachCurrentThreadSlot] = reinterpret_cast<void*>(&forwardVm<DetachCurrentThreadSlot>);
        return made;
    }();
    return table->data();
}

BridgedHandle*& theVm() {
    static BridgedHandle* vm = nullptr;
    return vm;
}

}  // namespace

BridgedHandle* bridgedVm(Handle* hotSpotVm) {
    BridgedHandle*& vm = theVm();
    if (vm == nullptr) vm = new BridgedHandle{vmTable(), hotSpotVm};
    return vm;
}

BridgedHandle* bridgedEnv(Handle* hotSpotEnv) { return new BridgedHandle{envTable(), hotSpotEnv}; }

BridgedHandle* existingBridgedVm() { return theVm(); }

}  // namespace bridge
