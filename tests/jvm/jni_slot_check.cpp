// Compile-time check of the launcher's own JNI declarations against the
// installed JDK's jni.h: every slot the launcher calls must sit at the same
// index in both tables, the start arguments must have the same layout and the
// invocation calls the same signature. The bridge's fault probe calls the VM
// through the same declarations.
// Building this file is the check; running it only reports that it was built.
#include "jvm/jni_binding.h"
#include "tests/hotspot-bridge/bridge_jni.h"

// Taken before jni.h, whose macros carry the same names.
constexpr jni::jint ourOk = jni::JNI_OK;
constexpr jni::jint ourVersion = jni::JNI_VERSION_1_4;
constexpr jni::jboolean ourTrue = jni::JNI_TRUE;
constexpr bridge::jint bridgeOk = bridge::JNI_OK;
constexpr bridge::jint bridgeErr = bridge::JNI_ERR;

#include <jni.h>

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "tests/testvm/testvm_slots.h"

namespace {

constexpr size_t slotIndex(size_t offset) { return offset / sizeof(void*); }

#define SAME_ENV_SLOT(name)                                                                                          \
    static_assert(slotIndex(offsetof(jni::NativeInterface, name)) == slotIndex(offsetof(JNINativeInterface_, name)), \
                  #name " sits at the JDK's index");                                                                 \
    static_assert(testvm::name##Slot == slotIndex(offsetof(JNINativeInterface_, name)),                              \
                  "the test VM puts " #name " at the JDK's index")

SAME_ENV_SLOT(FindClass);
SAME_ENV_SLOT(IsAssignableFrom);
SAME_ENV_SLOT(ExceptionOccurred);
SAME_ENV_SLOT(ExceptionDescribe);
SAME_ENV_SLOT(ExceptionClear);
SAME_ENV_SLOT(NewObjectA);
SAME_ENV_SLOT(GetObjectClass);
SAME_ENV_SLOT(GetMethodID);
SAME_ENV_SLOT(CallObjectMethodA);
SAME_ENV_SLOT(CallVoidMethodA);
SAME_ENV_SLOT(GetStaticMethodID);
SAME_ENV_SLOT(CallStaticVoidMethod);
SAME_ENV_SLOT(NewStringUTF);
SAME_ENV_SLOT(GetStringUTFChars);
SAME_ENV_SLOT(ReleaseStringUTFChars);
SAME_ENV_SLOT(NewObjectArray);
SAME_ENV_SLOT(SetObjectArrayElement);

static_assert(offsetof(jni::InvokeInterface, DestroyJavaVM) == offsetof(JNIInvokeInterface_, DestroyJavaVM),
              "DestroyJavaVM sits at the JDK's index");
static_assert(offsetof(jni::InvokeInterface, DetachCurrentThread) == offsetof(JNIInvokeInterface_, DetachCurrentThread),
              "DetachCurrentThread sits at the JDK's index");
static_assert(testvm::DetachCurrentThreadSlot == slotIndex(offsetof(JNIInvokeInterface_, DetachCurrentThread)),
              "the test VM puts DetachCurrentThread at the JDK's index");
static_assert(sizeof(jni::jvalue) == sizeof(jvalue), "jvalue size");
static_assert(testvm::DestroyJavaVMSlot == slotIndex(offsetof(JNIInvokeInterface_, DestroyJavaVM)),
              "the test VM puts DestroyJavaVM at the JDK's index");

// The test VM's tables cover at least every slot of the JDK's.
static_assert(testvm::envSlotCount >= slotIndex(sizeof(JNINativeInterface_)), "JNIEnv table is complete");
static_assert(testvm::vmSlotCount >= slotIndex(sizeof(JNIInvokeInterface_)), "JavaVM table is complete");

// Both handles are a pointer to the table pointer.
static_assert(offsetof(jni::JNIEnv, functions) == 0 && sizeof(jni::JNIEnv) == sizeof(JNIEnv), "JNIEnv layout");
static_assert(offsetof(jni::JavaVM, functions) == 0 && sizeof(jni::JavaVM) == sizeof(JavaVM), "JavaVM layout");

static_assert(sizeof(jni::JavaVMOption) == sizeof(JavaVMOption), "JavaVMOption size");
static_assert(offsetof(jni::JavaVMOption, optionString) == offsetof(JavaVMOption, optionString), "optionString");
static_assert(offsetof(jni::JavaVMOption, extraInfo) == offsetof(JavaVMOption, extraInfo), "extraInfo");

static_assert(sizeof(jni::JavaVMInitArgs) == sizeof(JavaVMInitArgs), "JavaVMInitArgs size");
static_assert(offsetof(jni::JavaVMInitArgs, version) == offsetof(JavaVMInitArgs, version), "version");
static_assert(offsetof(jni::JavaVMInitArgs, nOptions) == offsetof(JavaVMInitArgs, nOptions), "nOptions");
static_assert(offsetof(jni::JavaVMInitArgs, options) == offsetof(JavaVMInitArgs, options), "options");
static_assert(offsetof(jni::JavaVMInitArgs, ignoreUnrecognized) == offsetof(JavaVMInitArgs, ignoreUnrecognized),
              "ignoreUnrecognized");

static_assert(sizeof(jni::jint) == sizeof(jint) && sizeof(jni::jboolean) == sizeof(jboolean), "scalar sizes");
static_assert(ourOk == JNI_OK && ourVersion == JNI_VERSION_1_4 && ourTrue == JNI_TRUE, "constants");

// A function type of ours with each of our JNI types replaced by the JDK's
// own: the JDK's type exactly when both declare the same signature.
template <typename T>
struct InJdkTypes {
    using type = T;
};
template <>
struct InJdkTypes<jni::JavaVM> {
    using type = JavaVM;
};
template <typename T>
struct InJdkTypes<T*> {
    using type = typename InJdkTypes<T>::type*;
};
template <typename Result, typename... Parameters>
struct InJdkTypes<Result (*)(Parameters...)> {
    using type = typename InJdkTypes<Result>::type (*)(typename InJdkTypes<Parameters>::type...);
};

// The two calls of the invocation interface that the launcher and the
// bridge's fault probe make through these declarations.
static_assert(std::is_same_v<InJdkTypes<jni::CreateJavaVMFunction>::type, decltype(&JNI_CreateJavaVM)>,
              "JNI_CreateJavaVM has the JDK's signature");
static_assert(std::is_same_v<InJdkTypes<decltype(jni::InvokeInterface::DestroyJavaVM)>::type,
                             decltype(JNIInvokeInterface_::DestroyJavaVM)>,
              "DestroyJavaVM has the JDK's signature");

// The HotSpot bridge's own declarations: the slots it forwards, its tables'
// sizes, the start arguments it rewrites and the argument values it passes on.
#define BRIDGE_ENV_SLOT(name)                                                           \
    static_assert(bridge::name##Slot == slotIndex(offsetof(JNINativeInterface_, name)), \
                  "the bridge forwards " #name " from the JDK's index")

BRIDGE_ENV_SLOT(FindClass);
BRIDGE_ENV_SLOT(IsAssignableFrom);
BRIDGE_ENV_SLOT(ExceptionOccurred);
BRIDGE_ENV_SLOT(ExceptionDescribe);
BRIDGE_ENV_SLOT(ExceptionClear);
BRIDGE_ENV_SLOT(NewObjectA);
BRIDGE_ENV_SLOT(GetObjectClass);
BRIDGE_ENV_SLOT(GetMethodID);
BRIDGE_ENV_SLOT(CallObjectMethodA);
BRIDGE_ENV_SLOT(CallVoidMethodA);
BRIDGE_ENV_SLOT(GetStringUTFChars);
BRIDGE_ENV_SLOT(ReleaseStringUTFChars);
BRIDGE_ENV_SLOT(GetStaticMethodID);
BRIDGE_ENV_SLOT(CallStaticVoidMethod);
BRIDGE_ENV_SLOT(CallStaticVoidMethodA);
BRIDGE_ENV_SLOT(NewStringUTF);
BRIDGE_ENV_SLOT(NewObjectArray);
BRIDGE_ENV_SLOT(SetObjectArrayElement);

static_assert(bridge::DestroyJavaVMSlot == slotIndex(offsetof(JNIInvokeInterface_, DestroyJavaVM)),
              "the bridge forwards DestroyJavaVM from the JDK's index");
static_assert(bridge::DetachCurrentThreadSlot == slotIndex(offsetof(JNIInvokeInterface_, DetachCurrentThread)),
              "the bridge forwards DetachCurrentThread from the JDK's index");
static_assert(bridge::envSlotCount >= slotIndex(sizeof(JNINativeInterface_)), "bridge JNIEnv table is complete");
static_assert(bridge::vmSlotCount >= slotIndex(sizeof(JNIInvokeInterface_)), "bridge JavaVM table is complete");

static_assert(sizeof(bridge::JavaVMInitArgs) == sizeof(JavaVMInitArgs), "bridge JavaVMInitArgs size");
static_assert(offsetof(bridge::JavaVMInitArgs, options) == offsetof(JavaVMInitArgs, options), "bridge options");
static_assert(offsetof(bridge::JavaVMInitArgs, ignoreUnrecognized) == offsetof(JavaVMInitArgs, ignoreUnrecognized),
              "bridge ignoreUnrecognized");
static_assert(sizeof(bridge::JavaVMOption) == sizeof(JavaVMOption), "bridge JavaVMOption size");
static_assert(sizeof(bridge::jvalue) == sizeof(jvalue), "bridge jvalue size");
static_assert(sizeof(bridge::jlong) == sizeof(jlong) && sizeof(bridge::jchar) == sizeof(jchar) &&
                  sizeof(bridge::jshort) == sizeof(jshort) && sizeof(bridge::jbyte) == sizeof(jbyte) &&
                  sizeof(bridge::jfloat) == sizeof(jfloat) && sizeof(bridge::jdouble) == sizeof(jdouble),
              "bridge scalar sizes");
static_assert(bridgeOk == JNI_OK && bridgeErr == JNI_ERR, "bridge constants");

}  // namespace

int main() {
    std::puts("JNI declarations match the JDK's jni.h");
    return 0;
}
