// A VM library stand-in for the launcher's unit tests: a JNI_CreateJavaVM
// export and JNIEnv / JavaVM tables that record every call and fail where the
// test asks them to, plus platform entries that record what the loading does
// to the process.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "jvm/jni_binding.h"
#include "platform/platform.h"
#include "target/target_conventions.h"

struct FakeVmBehaviour {
    bool exportsCreate = true;     // the library has "JNI_CreateJavaVM"
    jni::jint createResult = 0;    // what JNI_CreateJavaVM returns
    bool mainClassFound = true;    // FindClass of the main class
    bool mainMethodFound = true;   // GetStaticMethodID
    bool stringClassFound = true;  // FindClass("java/lang/String")
    bool arrayCreated = true;      // NewObjectArray
    int failingString = -1;        // index of the argument whose NewStringUTF fails
    bool mainThrows = false;       // main ends with a pending exception
    // Why the main class does not load, as Throwable.toString() gives it;
    // empty: it loads (or, without mainClassFound, the VM's NoClassDefFoundError).
    std::string loadFailure;
    bool newMainForms = false;         // java/lang/IO is there (Java 25 on)
    std::set<std::string> otherMains;  // "static ()V", "instance ([Ljava/lang/String;)V", ...
    bool javaFxApplication = false;    // the class extends javafx.application.Application
    bool constructorFound = true;      // the no-argument constructor, for an instance main
    bool constructorThrows = false;
    jni::jint detachResult = 0;  // what DetachCurrentThread returns
};

// What the fake VM was given.
struct FakeVmRecord {
    jni::jint version = 0;
    std::vector<std::string> options;  // optionString of each received option
    std::vector<const void*> extraInfos;
    int ignoreUnrecognized = -1;
    std::vector<std::string> arrayElements;  // the strings stored in the argument array
};

// Everything observed, in order: platform calls ("unset NAME", "crt-unset
// NAME", "cwd PATH",
// "dlldir PATH", "dlldir empty", "dlldir default", "load PATH") and JNI calls ("FindClass
// NAME", "GetStaticMethodID NAME SIG", "NewObjectArray N", "NewStringUTF TEXT",
// "SetObjectArrayElement I", "CallStaticVoidMethod", "ExceptionOccurred",
// "ExceptionDescribe", "ExceptionClear", "GetMethodID NAME SIG", "IsAssignableFrom",
// "NewObjectA", "CallVoidMethodA", "toString", "DetachCurrentThread [with an
// exception pending]", "DestroyJavaVM", "JNI_CreateJavaVM"). A call of the
// static main records "CallStaticVoidMethod", of another form "CallStaticVoidMethod
// NAME SIG [N arguments]" or "CallVoidMethodA NAME SIG".
std::vector<std::string>& fakeEvents();

FakeVmBehaviour& fakeVmBehaviour();
FakeVmRecord& fakeVmRecord();

// A fake file system for the loading: the current directory, the files that
// exist (absolute paths) and the libraries that load. Relative paths are
// resolved against the fake current directory.
struct FakeFiles {
    PathStyle style = PathStyle::windows;
    std::string currentDirectory;
    bool currentDirectoryReadable = true;
    std::set<std::string> existing;
    std::map<std::string, std::string> contents;  // bytes of existing files; others are empty
    std::set<std::string> loadable;
    std::vector<std::string> dependencyFolders;  // what each load named, "<none>" for none
};

FakeFiles& fakeFiles();

// Resets the records and the behaviour and points the platform table's file,
// directory, environment and library entries at the fakes. Use inside a
// ScopedPlatform.
void installFakes(PathStyle style, const std::string& startDirectory);

// The target whose paths are written in `style`.
const TargetConventions& conventionsOf(PathStyle style);

// The handle loadLibrary gives for every loadable library.
void* fakeLibraryHandle();
