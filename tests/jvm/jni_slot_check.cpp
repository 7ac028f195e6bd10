// Compile-time check of the launcher's own JNI declarations against the
// installed JDK's jni.h: every slot the launcher calls must sit at the same
// index in both tables, and the start arguments must have the same layout.
// Building this file is the check; running it only reports that it was built.
#include "jvm/jni_binding.h"

// Taken before jni.h, whose macros carry the same names.
constexpr jni::jint ourOk = jni::JNI_OK;
constexpr jni::jint ourVersion = jni::JNI_VERSION_1_4;
constexpr jni::jboolean ourTrue = jni::JNI_TRUE;

#include <jni.h>

#include <cstddef>
#include <cstdio>

#include "tests/testvm/testvm_slots.h"

namespace {

constexpr size_t slotIndex(size_t offset) { return offset / sizeof(void*); }

#define SAME_ENV_SLOT(name)                                                                                          \
    static_assert(slotIndex(offsetof(jni::NativeInterface, name)) == slotIndex(offsetof(JNINativeInterface_, name)), \
                  #name " sits at the JDK's index");                                                                 \
    static_assert(testvm::name##Slot == slotIndex(offsetof(JNINativeInterface_, name)),                              \
                  "the test VM puts " #name " at the JDK's index")

SAME_ENV_SLOT(FindClass);
SAME_ENV_SLOT(ExceptionOccurred);
SAME_ENV_SLOT(ExceptionDescribe);
SAME_ENV_SLOT(GetStaticMethodID);
SAME_ENV_SLOT(CallStaticVoidMethod);
SAME_ENV_SLOT(NewStringUTF);
SAME_ENV_SLOT(NewObjectArray);
SAME_ENV_SLOT(SetObjectArrayElement);

static_assert(offsetof(jni::InvokeInterface, DestroyJavaVM) == offsetof(JNIInvokeInterface_, DestroyJavaVM),
              "DestroyJavaVM sits at the JDK's index");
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

}  // namespace

int main() {
    std::puts("JNI declarations match the JDK's jni.h");
    return 0;
}
