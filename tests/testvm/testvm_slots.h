// Where the test VM puts the functions it implements, written down from the
// JNI specification independently of the launcher's own declarations (the
// host build checks both against the JDK's jni.h). Every other slot traps.
#pragma once

#include <cstddef>

namespace testvm {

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
constexpr size_t NewStringUTFSlot = 167;
constexpr size_t GetStringUTFCharsSlot = 169;
constexpr size_t ReleaseStringUTFCharsSlot = 170;
constexpr size_t NewObjectArraySlot = 172;
constexpr size_t SetObjectArrayElementSlot = 174;

// JavaVM table: three reserved slots, DestroyJavaVM, then the thread functions.
constexpr size_t vmSlotCount = 8;
constexpr size_t DestroyJavaVMSlot = 3;
constexpr size_t DetachCurrentThreadSlot = 5;

}  // namespace testvm
