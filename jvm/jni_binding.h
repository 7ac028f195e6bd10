// The part of the Java Native Interface that the launcher calls, declared here
// from the JNI specification (version 1.4): the VM start arguments, and the
// JNIEnv and JavaVM function tables with each used entry at the slot index the
// specification fixes. Unused slots are kept as plain pointers so that every
// used entry lands at its index; reference types are opaque pointers.
#pragma once

#include <cstddef>
#include <cstdint>

// LAUNCHER_JNICALL, JNI's calling convention, comes from the build (the
// platform library defines it for the system and processor).

namespace jni {

using jint = int32_t;
using jsize = jint;
using jboolean = uint8_t;
using jlong = int64_t;

struct Object;
struct Method;
using jobject = Object*;
using jclass = jobject;
using jstring = jobject;
using jthrowable = jobject;
using jobjectArray = jobject;
using jmethodID = Method*;

// An argument of the "A" call forms: one slot for any of Java's types.
union jvalue {
    jboolean z;
    jint i;
    jlong j;
    double d;
    jobject l;
};

constexpr jint JNI_OK = 0;
constexpr jint JNI_VERSION_1_4 = 0x00010004;
constexpr jboolean JNI_TRUE = 1;

struct JavaVMOption {
    char* optionString;
    void* extraInfo;
};

struct JavaVMInitArgs {
    jint version;
    jint nOptions;
    JavaVMOption* options;
    jboolean ignoreUnrecognized;
};

struct NativeInterface;
struct InvokeInterface;

// Both handles point at a word that holds the address of their table.
struct JNIEnv {
    const NativeInterface* functions;
};

struct JavaVM {
    const InvokeInterface* functions;
};

// The JNIEnv table up to the last slot the launcher uses.
struct NativeInterface {
    void* reserved[4];
    jint(LAUNCHER_JNICALL* GetVersion)(JNIEnv* env);
    void* slot5;
    jclass(LAUNCHER_JNICALL* FindClass)(JNIEnv* env, const char* name);
    void* slots7To10[4];
    jboolean(LAUNCHER_JNICALL* IsAssignableFrom)(JNIEnv* env, jclass from, jclass to);
    void* slots12To14[3];
    jthrowable(LAUNCHER_JNICALL* ExceptionOccurred)(JNIEnv* env);
    void(LAUNCHER_JNICALL* ExceptionDescribe)(JNIEnv* env);
    void(LAUNCHER_JNICALL* ExceptionClear)(JNIEnv* env);
    void* slots18To29[12];
    jobject(LAUNCHER_JNICALL* NewObjectA)(JNIEnv* env, jclass clazz, jmethodID constructor, const jvalue* args);
    jclass(LAUNCHER_JNICALL* GetObjectClass)(JNIEnv* env, jobject object);
    void* slot32;
    jmethodID(LAUNCHER_JNICALL* GetMethodID)(JNIEnv* env, jclass clazz, const char* name, const char* signature);
    void* slots34To35[2];
    jobject(LAUNCHER_JNICALL* CallObjectMethodA)(JNIEnv* env, jobject object, jmethodID method, const jvalue* args);
    void* slots37To62[26];
    void(LAUNCHER_JNICALL* CallVoidMethodA)(JNIEnv* env, jobject object, jmethodID method, const jvalue* args);
    void* slots64To112[49];
    jmethodID(LAUNCHER_JNICALL* GetStaticMethodID)(JNIEnv* env, jclass clazz, const char* name, const char* signature);
    void* slots114To140[27];
    // Variadic, hence the C convention on every system.
    void (*CallStaticVoidMethod)(JNIEnv* env, jclass clazz, jmethodID method, ...);
    void* slots142To166[25];
    jstring(LAUNCHER_JNICALL* NewStringUTF)(JNIEnv* env, const char* bytes);
    void* slot168;
    const char*(LAUNCHER_JNICALL* GetStringUTFChars)(JNIEnv* env, jstring string, jboolean* isCopy);
    void(LAUNCHER_JNICALL* ReleaseStringUTFChars)(JNIEnv* env, jstring string, const char* chars);
    void* slot171;
    jobjectArray(LAUNCHER_JNICALL* NewObjectArray)(JNIEnv* env, jsize length, jclass elementClass, jobject initial);
    void* slot173;
    void(LAUNCHER_JNICALL* SetObjectArrayElement)(JNIEnv* env, jobjectArray array, jsize index, jobject value);
};

// The JavaVM table up to DetachCurrentThread.
struct InvokeInterface {
    void* reserved[3];
    jint(LAUNCHER_JNICALL* DestroyJavaVM)(JavaVM* vm);
    void* slot4;
    jint(LAUNCHER_JNICALL* DetachCurrentThread)(JavaVM* vm);
};

// The export "JNI_CreateJavaVM" of a runtime's VM library.
using CreateJavaVMFunction = jint(LAUNCHER_JNICALL*)(JavaVM** vm, void** env, void* args);

constexpr size_t slotOffset(size_t index) { return index * sizeof(void*); }

static_assert(offsetof(NativeInterface, GetVersion) == slotOffset(4), "GetVersion is slot 4");
static_assert(offsetof(NativeInterface, FindClass) == slotOffset(6), "FindClass is slot 6");
static_assert(offsetof(NativeInterface, IsAssignableFrom) == slotOffset(11), "IsAssignableFrom is slot 11");
static_assert(offsetof(NativeInterface, ExceptionOccurred) == slotOffset(15), "ExceptionOccurred is slot 15");
static_assert(offsetof(NativeInterface, ExceptionDescribe) == slotOffset(16), "ExceptionDescribe is slot 16");
static_assert(offsetof(NativeInterface, ExceptionClear) == slotOffset(17), "ExceptionClear is slot 17");
static_assert(offsetof(NativeInterface, NewObjectA) == slotOffset(30), "NewObjectA is slot 30");
static_assert(offsetof(NativeInterface, GetObjectClass) == slotOffset(31), "GetObjectClass is slot 31");
static_assert(offsetof(NativeInterface, GetMethodID) == slotOffset(33), "GetMethodID is slot 33");
static_assert(offsetof(NativeInterface, CallObjectMethodA) == slotOffset(36), "CallObjectMethodA is slot 36");
static_assert(offsetof(NativeInterface, CallVoidMethodA) == slotOffset(63), "CallVoidMethodA is slot 63");
static_assert(offsetof(NativeInterface, GetStaticMethodID) == slotOffset(113), "GetStaticMethodID is slot 113");
static_assert(offsetof(NativeInterface, CallStaticVoidMethod) == slotOffset(141), "CallStaticVoidMethod is slot 141");
static_assert(offsetof(NativeInterface, NewStringUTF) == slotOffset(167), "NewStringUTF is slot 167");
static_assert(offsetof(NativeInterface, GetStringUTFChars) == slotOffset(169), "GetStringUTFChars is slot 169");
static_assert(offsetof(NativeInterface, ReleaseStringUTFChars) == slotOffset(170), "ReleaseStringUTFChars is slot 170");
static_assert(offsetof(NativeInterface, NewObjectArray) == slotOffset(172), "NewObjectArray is slot 172");
static_assert(offsetof(NativeInterface, SetObjectArrayElement) == slotOffset(174), "SetObjectArrayElement is slot 174");
static_assert(offsetof(InvokeInterface, DestroyJavaVM) == slotOffset(3), "DestroyJavaVM is slot 3");
static_assert(offsetof(InvokeInterface, DetachCurrentThread) == slotOffset(5), "DetachCurrentThread is slot 5");

}  // namespace jni
