// What the bridge declares of the Java Native Interface, from the JNI
// specification: the start arguments, argument values, and the slot numbers
// of the functions it forwards. Both function tables are plain arrays of
// entries here; each side's entries get their own convention where they are
// called or defined: Windows code calls the bridge with the convention
// windef.h gives Winelib code (__stdcall on i386, the Microsoft x64 convention
// on x86-64, WINAPIV for the variadic entries), HotSpot is called with the
// system's C convention.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bridge {

using jint = int32_t;
using jsize = jint;
using jlong = int64_t;
using jbyte = int8_t;
using jboolean = uint8_t;
using jchar = uint16_t;
using jshort = int16_t;
using jfloat = float;
using jdouble = double;

struct Object;
struct Method;
using jobject = Object*;
using jclass = jobject;
using jstring = jobject;
using jthrowable = jobject;
using jobjectArray = jobject;
using jmethodID = Method*;

union jvalue {
    jboolean z;
    jbyte b;
    jchar c;
    jshort s;
    jint i;
    jlong j;
    jfloat f;
    jdouble d;
    jobject l;
};

constexpr jint JNI_OK = 0;
constexpr jint JNI_ERR = -1;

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

// A JNIEnv or JavaVM handle: a pointer to a word that holds its table's address.
struct Handle {
    void* const* functions;
};

// JNIEnv table: four reserved slots, then the functions up to IsVirtualThread.
constexpr size_t envSlotCount = 235;
constexpr size_t FindClassSlot = 6;
constexpr size_t IsAssignableFromSlot = 11;
constexpr size_t ExceptionOccurredSlot = 15;
constexpr size_t ExceptionDescribeSlot = 16;
constexpr size_t ExceptionClearSlot = 17;
constexpr size_t NewObjectASlot = 30;
constexpr size_t GetObjectClassSlot = 31;
constexpr size_t GetMethodIDSlot = 33;
constexpr size_t CallObjectMethodASlot = 36;
constexpr size_t CallVoidMethodASlot = 63;
constexpr size_t GetStaticMethodIDSlot = 113;
constexpr size_t CallStaticVoidMethodSlot = 141;
constexpr size_t CallStaticVoidMethodASlot = 143;
constexpr size_t NewStringUTFSlot = 167;
constexpr size_t GetStringUTFCharsSlot = 169;
constexpr size_t ReleaseStringUTFCharsSlot = 170;
constexpr size_t NewObjectArraySlot = 172;
constexpr size_t SetObjectArrayElementSlot = 174;

// JavaVM table: three reserved slots, DestroyJavaVM, then the thread functions.
constexpr size_t vmSlotCount = 8;
constexpr size_t DestroyJavaVMSlot = 3;
constexpr size_t DetachCurrentThreadSlot = 5;

}  // namespace bridge
