// A stand-in for a Windows Java runtime's jvm.dll, for the launcher's tests
// under Wine. It exports JNI_CreateJavaVM as a real runtime does, implements
// only the JNI functions the launcher is meant to call and prints everything
// it receives. Every other slot of both tables traps: it names the slot and
// ends the process with kTrapExitCode, so a call through a wrong slot index
// can never pass unnoticed. Handles the launcher hands back are checked too.
//
// The main class's simple name chooses what happens:
//   Throws...   main returns with an exception pending, which the detach
//               of main's thread hands to the thread's handler
//   Exit<N>...  main ends the process with code N, as System.exit does
//   Missing...  FindClass does not find the class (NoClassDefFoundError)
//   Unloadable... FindClass finds it, but its static initializer throws
//   NoMain...   the class has no main method
//   NoArray...  NewObjectArray fails
//   Instance... a Java 25 VM's class with only an instance "void main()"
//   FxApp...    a JavaFX Application subclass without main
//   anything else: main returns normally.
// The VM option "-Dtestvm.create=fail" makes JNI_CreateJavaVM fail; the main
// class is not known before the VM exists. "-Dtestvm.loadLibrary=PATH" has it
// load a library as System.loadLibrary would. With "-Dtestvm.classpath=check"
// it says for each class-path entry whether it names a file, seen from the
// current directory at creation, as the VM would resolve it.
// "-Dtestvm.stack=show" has it say how much stack the thread that creates it
// (the thread that will run main) has reserved. "-Dtestvm.home=check" has it
// read its own module path as HotSpot finds its home, in the code page into
// a MAX_PATH buffer (GetModuleFileNameA), and say whether that names it.
//
// What it prints: a string the launcher hands over as modified UTF-8 (class
// names, NewStringUTF, main's arguments) is shown as it is when it is ASCII,
// else as its UTF-16 code units in angle brackets ("<U+0061 U+D83D U+DE00
// U+0062>"), or as "<not modified UTF-8: 61 F0 9F ...>" with its bytes, so a
// surrogate pair, a raw four-byte sequence and a "?" all look different. VM
// options are printed with their own bytes, in the code page the VM reads
// them in. Folders are printed in UTF-8.
//
// It declares what it needs of JNI itself, apart from the launcher's own
// declarations; its slot numbers are checked against the JDK's jni.h on the
// host (tests/jvm/jni_slot_check.cpp).
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/thread_stack_probe.h"
#include "tests/testvm/testvm_slots.h"

// JNI's calling convention as the system's headers define WINAPI: __stdcall on
// 32-bit Windows, nothing on 64-bit Windows, which has one convention.
#define TESTVM_JNICALL WINAPI

namespace {

constexpr int kTrapExitCode = 86;
constexpr int kWrongCallExitCode = 87;

struct VmOption {
    char* optionString;
    void* extraInfo;
};

struct VmInitArgs {
    int32_t version;
    int32_t nOptions;
    VmOption* options;
    uint8_t ignoreUnrecognized;
};

using Slots = std::array<void*, testvm::envSlotCount>;
using VmSlots = std::array<void*, testvm::vmSlotCount>;

struct Env {
    const void* const* functions;
};

struct Vm {
    const void* const* functions;
};

enum class Behaviour { returns, throws, exits, missing, unloadable, noMain, noArray, instance, fxApp };

// Everything the VM knows; there is one VM per process.
struct VmState {
    Env env{};
    Vm vm{};
    bool created = false;
    bool destroyed = false;
    bool exceptionPending = false;
    std::string exceptionText;  // Throwable.toString() of the pending exception
    bool detached = false;
    Behaviour behaviour = Behaviour::returns;
    int exitCode = 0;
    std::string mainClassName;
    int32_t arrayLength = -1;
    std::deque<std::string> strings;            // the objects NewStringUTF made
    std::deque<const std::string*> array;       // the argument array's elements
    wchar_t loadDirectory[MAX_PATH * 4] = L"";  // current directory while the DLL loaded
    wchar_t loadDllDirectory[MAX_PATH * 4] = L"";
};

VmState& state() {
    static VmState s;
    return s;
}

// The objects behind the handles the VM gives out.
char mainClassObject;
char stringClassObject;
char mainMethodObject;
char arrayObject;
char exceptionObject;
char exceptionClassObject;
char toStringMethodObject;
char ioClassObject;
char fxClassObject;
char fxLaunchMethodObject;
char instanceMainObject;
char constructorObject;
char instanceObject;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One _write per line, as the launcher writes its own: on an unbuffered stream
// (a console or NUL) the C runtime would make a system call of every byte.
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line = "[TestVM] ";
    size_t start = line.size();
    if (length > 0) {
        line.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(&line[start], static_cast<size_t>(length) + 1, format, again);
        line.resize(start + static_cast<size_t>(length));
    }
    va_end(again);
    line += '\n';
    std::fflush(stdout);
    if (_fileno(stdout) >= 0) _write(_fileno(stdout), line.data(), static_cast<unsigned int>(line.size()));
}

std::string utf8(const wchar_t* text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

// Decodes modified UTF-8 into UTF-16 code units; false on a byte sequence
// that modified UTF-8 does not allow (a four-byte form among them).
bool decodeModifiedUtf8(const char* text, std::vector<unsigned>* units) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; bytes[i] != 0;) {
        const unsigned lead = bytes[i];
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0) return false;
        unsigned value = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        const bool overlong = (length == 2 && value != 0 && value < 0x80) || (length == 3 && value < 0x800);
        if (overlong) return false;
        units->push_back(value);
        i += length;
    }
    return true;
}

std::string shown(const char* text) {
    bool ascii = true;
    for (const char* c = text; *c != '\0'; ++c) ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
    if (ascii) return text;
    std::vector<unsigned> units;
    char piece[16];
    std::string out;
    if (!decodeModifiedUtf8(text, &units)) {
        out = "<not modified UTF-8:";
        for (const char* c = text; *c != '\0'; ++c) {
            std::snprintf(piece, sizeof piece, " %02X", static_cast<unsigned>(static_cast<unsigned char>(*c)));
            out += piece;
        }
        return out + ">";
    }
    for (unsigned unit : units) {
        std::snprintf(piece, sizeof piece, "%sU+%04X", out.empty() ? "<" : " ", unit);
        out += piece;
    }
    return out + ">";
}

[[noreturn]] void trap(const char* table, size_t slot) {
    say("TRAP: %s slot %u called", table, static_cast<unsigned>(slot));
    ExitProcess(kTrapExitCode);
}

[[noreturn]] void wrongCall(const char* what) {
    say("WRONG CALL: %s", what);
    ExitProcess(kWrongCallExitCode);
}

// Never returns, so the callee-cleans convention needs no parameter list.
template <size_t Slot>
void TESTVM_JNICALL envTrap() {
    trap("JNIEnv", Slot);
}

template <size_t Slot>
void TESTVM_JNICALL vmTrap() {
    trap("JavaVM", Slot);
}

template <size_t... Index>
Slots envTraps(std::index_sequence<Index...>) {
    return Slots{reinterpret_cast<void*>(&envTrap<Index>)...};
}

template <size_t... Index>
VmSlots vmTraps(std::index_sequence<Index...>) {
    return VmSlots{reinterpret_cast<void*>(&vmTrap<Index>)...};
}

void checkEnv(Env* env, const char* function) {
    if (env != &state().env) wrongCall((std::string(function) + " with a JNIEnv the VM did not give out").c_str());
    if (!state().created || state().destroyed) wrongCall((std::string(function) + " without a live VM").c_str());
    if (state().detached) wrongCall((std::string(function) + " after the thread left the VM").c_str());
}

std::string simpleName(const std::string& className) {
    size_t slash = className.rfind('/');
    return slash == std::string::npos ? className : className.substr(slash + 1);
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

void chooseBehaviour(const std::string& className) {
    std::string name = simpleName(className);
    VmState& s = state();
    if (startsWith(name, "Throws")) {
        s.behaviour = Behaviour::throws;
    } else if (startsWith(name, "Exit")) {
        s.behaviour = Behaviour::exits;
        s.exitCode = std::atoi(name.c_str() + 4);
    } else if (startsWith(name, "Missing")) {
        s.behaviour = Behaviour::missing;
    } else if (startsWith(name, "Unloadable")) {
        s.behaviour = Behaviour::unloadable;
    } else if (startsWith(name, "Instance")) {
        s.behaviour = Behaviour::instance;
    } else if (startsWith(name, "FxApp")) {
        s.behaviour = Behaviour::fxApp;
    } else if (startsWith(name, "NoMain")) {
        s.behaviour = Behaviour::noMain;
    } else if (startsWith(name, "NoArray")) {
        s.behaviour = Behaviour::noArray;
    }
}

void raise(const std::string& text) {
    state().exceptionPending = true;
    state().exceptionText = text;
}

void* TESTVM_JNICALL findClass(Env* env, const char* name) {
    checkEnv(env, "FindClass");
    say("FindClass %s", shown(name).c_str());
    VmState& s = state();
    if (std::strcmp(name, "java/lang/String") == 0) return &stringClassObject;
    if (s.exceptionPending) wrongCall("FindClass with an exception pending");
    // The classes that say which forms of main the VM takes: java.lang.IO
    // came with Java 25's, JavaFX where the application brings it.
    if (std::strcmp(name, "java/lang/IO") == 0 || std::strcmp(name, "javafx/application/Application") == 0) {
        if (s.mainClassName.empty()) wrongCall("FindClass of a system class before the main class");
        bool there = std::strcmp(name, "java/lang/IO") == 0 ? s.behaviour == Behaviour::instance
                                                            : s.behaviour == Behaviour::fxApp;
        if (there) return std::strcmp(name, "java/lang/IO") == 0 ? &ioClassObject : &fxClassObject;
        raise(std::string("java.lang.NoClassDefFoundError: ") + name);
        return nullptr;
    }
    if (!s.mainClassName.empty()) wrongCall("FindClass of a second application class");
    s.mainClassName = name;
    chooseBehaviour(s.mainClassName);
    if (s.behaviour == Behaviour::missing) {
        raise(std::string("java.lang.NoClassDefFoundError: ") + name);
        return nullptr;
    }
    if (s.behaviour == Behaviour::unloadable) {
        raise("java.lang.ExceptionInInitializerError: from the test VM's static initializer");
        return nullptr;
    }
    return &mainClassObject;
}

unsigned char TESTVM_JNICALL isAssignableFrom(Env* env, void* from, void* to) {
    checkEnv(env, "IsAssignableFrom");
    if (from != &mainClassObject || to != &fxClassObject) wrongCall("IsAssignableFrom of other classes");
    say("IsAssignableFrom main class to javafx/application/Application");
    return 1;
}

void TESTVM_JNICALL exceptionClear(Env* env) {
    checkEnv(env, "ExceptionClear");
    say("ExceptionClear: %s", state().exceptionPending ? state().exceptionText.c_str() : "nothing pending");
    state().exceptionPending = false;
}

void* TESTVM_JNICALL getObjectClass(Env* env, void* object) {
    checkEnv(env, "GetObjectClass");
    if (object != &exceptionObject) wrongCall("GetObjectClass of an object other than the exception");
    say("GetObjectClass of the exception");
    return &exceptionClassObject;
}

void* TESTVM_JNICALL getMethodID(Env* env, void* clazz, const char* name, const char* signature) {
    checkEnv(env, "GetMethodID");
    say("GetMethodID %s %s", name, signature);
    VmState& s = state();
    if (s.exceptionPending) wrongCall("GetMethodID with an exception pending");
    if (clazz == &exceptionClassObject) {
        if (std::strcmp(name, "toString") != 0 || std::strcmp(signature, "()Ljava/lang/String;") != 0) {
            wrongCall("GetMethodID on the exception's class other than toString");
        }
        return &toStringMethodObject;
    }
    if (clazz != &mainClassObject) wrongCall("GetMethodID on a class the VM did not give out");
    if (s.behaviour == Behaviour::instance) {
        if (std::strcmp(name, "main") == 0 && std::strcmp(signature, "()V") == 0) return &instanceMainObject;
        if (std::strcmp(name, "<init>") == 0 && std::strcmp(signature, "()V") == 0) return &constructorObject;
    }
    raise(std::string("java.lang.NoSuchMethodError: ") + name);
    return nullptr;
}

void* TESTVM_JNICALL callObjectMethodA(Env* env, void* object, void* method, const void*) {
    checkEnv(env, "CallObjectMethodA");
    if (object != &exceptionObject || method != &toStringMethodObject) wrongCall("CallObjectMethodA but toString");
    say("toString of the exception");
    state().strings.emplace_back(state().exceptionText);
    return &state().strings.back();
}

const std::string& madeString(void* string, const char* function) {
    for (const std::string& made : state().strings) {
        if (&made == string) return made;
    }
    wrongCall((std::string(function) + " of a string the VM did not give out").c_str());
}

const char* TESTVM_JNICALL getStringUTFChars(Env* env, void* string, unsigned char* isCopy) {
    checkEnv(env, "GetStringUTFChars");
    if (isCopy != nullptr) *isCopy = 0;
    return madeString(string, "GetStringUTFChars").c_str();
}

void TESTVM_JNICALL releaseStringUTFChars(Env* env, void* string, const char* chars) {
    checkEnv(env, "ReleaseStringUTFChars");
    if (madeString(string, "ReleaseStringUTFChars").c_str() != chars) {
        wrongCall("ReleaseStringUTFChars of characters the VM did not give out");
    }
    say("ReleaseStringUTFChars");
}

void* TESTVM_JNICALL newObjectA(Env* env, void* clazz, void* constructor, const void*) {
    checkEnv(env, "NewObjectA");
    if (clazz != &mainClassObject || constructor != &constructorObject) wrongCall("NewObjectA but of the main class");
    say("NewObjectA of the main class");
    return &instanceObject;
}

void TESTVM_JNICALL callVoidMethodA(Env* env, void* object, void* method, const void*) {
    checkEnv(env, "CallVoidMethodA");
    if (object != &instanceObject || method != &instanceMainObject) wrongCall("CallVoidMethodA but the instance main");
    say("instance main called without arguments");
    say("main returns");
}

void* TESTVM_JNICALL exceptionOccurred(Env* env) {
    checkEnv(env, "ExceptionOccurred");
    say("ExceptionOccurred: %s", state().exceptionPending ? "pending" : "none");
    return state().exceptionPending ? &exceptionObject : nullptr;
}

void TESTVM_JNICALL exceptionDescribe(Env* env) {
    checkEnv(env, "ExceptionDescribe");
    say("ExceptionDescribe: %s", state().exceptionPending ? state().exceptionText.c_str() : "nothing pending");
    state().exceptionPending = false;
}

void* TESTVM_JNICALL getStaticMethodID(Env* env, void* clazz, const char* name, const char* signature) {
    checkEnv(env, "GetStaticMethodID");
    if (state().exceptionPending) wrongCall("GetStaticMethodID with an exception pending");
    say("GetStaticMethodID %s %s", name, signature);
    if (clazz == &fxClassObject) {
        if (std::strcmp(name, "launch") == 0 &&
            std::strcmp(signature, "(Ljava/lang/Class;[Ljava/lang/String;)V") == 0) {
            return &fxLaunchMethodObject;
        }
        wrongCall("GetStaticMethodID on javafx/application/Application but launch(Class, String[])");
    }
    if (clazz != &mainClassObject) wrongCall("GetStaticMethodID on a class the VM did not give out");
    bool isMain = std::strcmp(name, "main") == 0 && std::strcmp(signature, "([Ljava/lang/String;)V") == 0;
    const Behaviour b = state().behaviour;
    if (!isMain || b == Behaviour::noMain || b == Behaviour::instance || b == Behaviour::fxApp) {
        raise(std::string("java.lang.NoSuchMethodError: ") + name);
        return nullptr;
    }
    return &mainMethodObject;
}

void callStaticVoidMethod(Env* env, void* clazz, void* method, ...) {
    checkEnv(env, "CallStaticVoidMethod");
    va_list args;
    va_start(args, method);
    void* array = va_arg(args, void*);
    va_end(args);
    VmState& s = state();
    if (method == &fxLaunchMethodObject) {
        // Application.launch(Class, String[]): the class, then the array.
        void* launchedArray = nullptr;
        va_start(args, method);
        void* launched = va_arg(args, void*);
        launchedArray = va_arg(args, void*);
        va_end(args);
        if (clazz != &fxClassObject || launched != &mainClassObject || launchedArray != &arrayObject) {
            wrongCall("CallStaticVoidMethod of launch without the main class and the array");
        }
        say("Application.launch of the main class with %d arguments", static_cast<int>(s.array.size()));
        say("main returns");
        return;
    }
    if (clazz != &mainClassObject) wrongCall("CallStaticVoidMethod on a class the VM did not give out");
    if (method != &mainMethodObject) wrongCall("CallStaticVoidMethod with a method the VM did not give out");
    if (array != &arrayObject) wrongCall("CallStaticVoidMethod with an argument that is not the array");
    say("main called with %d arguments", static_cast<int>(s.array.size()));
    for (size_t i = 0; i < s.array.size(); ++i) {
        say("main argument %u = %s", static_cast<unsigned>(i),
            s.array[i] != nullptr ? shown(s.array[i]->c_str()).c_str() : "<null>");
    }
    if (s.behaviour == Behaviour::exits) {
        say("System.exit(%d)", s.exitCode);
        std::exit(s.exitCode);
    }
    if (s.behaviour == Behaviour::throws) {
        say("main throws");
        raise("java.lang.IllegalStateException from the test VM");
        return;
    }
    say("main returns");
}

void* TESTVM_JNICALL newStringUTF(Env* env, const char* bytes) {
    checkEnv(env, "NewStringUTF");
    say("NewStringUTF %s", shown(bytes).c_str());
    state().strings.emplace_back(bytes);
    return &state().strings.back();
}

void* TESTVM_JNICALL newObjectArray(Env* env, int32_t length, void* elementClass, void* initial) {
    checkEnv(env, "NewObjectArray");
    if (elementClass != &stringClassObject) wrongCall("NewObjectArray of a class other than java/lang/String");
    if (initial != nullptr) wrongCall("NewObjectArray with an initial element");
    say("NewObjectArray %d of java/lang/String", static_cast<int>(length));
    VmState& s = state();
    if (s.arrayLength >= 0) wrongCall("NewObjectArray called twice");
    if (s.behaviour == Behaviour::noArray || length < 0) {
        raise("java.lang.IllegalStateException from the test VM");
        return nullptr;
    }
    s.arrayLength = length;
    s.array.assign(static_cast<size_t>(length), nullptr);
    return &arrayObject;
}

void TESTVM_JNICALL setObjectArrayElement(Env* env, void* array, int32_t index, void* value) {
    checkEnv(env, "SetObjectArrayElement");
    VmState& s = state();
    if (array != &arrayObject) wrongCall("SetObjectArrayElement on an array the VM did not give out");
    if (index < 0 || index >= s.arrayLength) wrongCall("SetObjectArrayElement outside the array");
    const std::string* text = nullptr;
    for (const std::string& made : s.strings) {
        if (&made == value) text = &made;
    }
    if (text == nullptr) wrongCall("SetObjectArrayElement with an object the VM did not give out");
    say("SetObjectArrayElement %d", static_cast<int>(index));
    s.array[static_cast<size_t>(index)] = text;
}

// As HotSpot does: the thread's Java side ends, and an exception left
// pending goes to the thread's uncaught-exception handler.
int32_t TESTVM_JNICALL detachCurrentThread(Vm* vm) {
    if (vm != &state().vm) wrongCall("DetachCurrentThread with a JavaVM the VM did not give out");
    VmState& s = state();
    if (s.destroyed || s.detached) wrongCall("DetachCurrentThread of a thread that is not attached");
    if (s.exceptionPending) {
        say("DetachCurrentThread: the uncaught-exception handler of thread main gets %s", s.exceptionText.c_str());
    } else {
        say("DetachCurrentThread");
    }
    s.exceptionPending = false;
    s.detached = true;
    return 0;
}

int32_t TESTVM_JNICALL destroyJavaVM(Vm* vm) {
    if (vm != &state().vm) wrongCall("DestroyJavaVM with a JavaVM the VM did not give out");
    if (state().destroyed) wrongCall("DestroyJavaVM twice");
    say("DestroyJavaVM");
    state().destroyed = true;
    return 0;
}

const void* const* envTable() {
    static Slots slots = [] {
        Slots table = envTraps(std::make_index_sequence<testvm::envSlotCount>());
        table[testvm::FindClassSlot] = reinterpret_cast<void*>(&findClass);
        table[testvm::IsAssignableFromSlot] = reinterpret_cast<void*>(&isAssignableFrom);
        table[testvm::ExceptionClearSlot] = reinterpret_cast<void*>(&exceptionClear);
        table[testvm::NewObjectASlot] = reinterpret_cast<void*>(&newObjectA);
        table[testvm::GetObjectClassSlot] = reinterpret_cast<void*>(&getObjectClass);
        table[testvm::GetMethodIDSlot] = reinterpret_cast<void*>(&getMethodID);
        table[testvm::CallObjectMethodASlot] = reinterpret_cast<void*>(&callObjectMethodA);
        table[testvm::CallVoidMethodASlot] = reinterpret_cast<void*>(&callVoidMethodA);
        table[testvm::GetStringUTFCharsSlot] = reinterpret_cast<void*>(&getStringUTFChars);
        table[testvm::ReleaseStringUTFCharsSlot] = reinterpret_cast<void*>(&releaseStringUTFChars);
        table[testvm::ExceptionOccurredSlot] = reinterpret_cast<void*>(&exceptionOccurred);
        table[testvm::ExceptionDescribeSlot] = reinterpret_cast<void*>(&exceptionDescribe);
        table[testvm::GetStaticMethodIDSlot] = reinterpret_cast<void*>(&getStaticMethodID);
        table[testvm::CallStaticVoidMethodSlot] = reinterpret_cast<void*>(&callStaticVoidMethod);
        table[testvm::NewStringUTFSlot] = reinterpret_cast<void*>(&newStringUTF);
        table[testvm::NewObjectArraySlot] = reinterpret_cast<void*>(&newObjectArray);
        table[testvm::SetObjectArrayElementSlot] = reinterpret_cast<void*>(&setObjectArrayElement);
        return table;
    }();
    return slots.data();
}

const void* const* vmTable() {
    static VmSlots slots = [] {
        VmSlots table = vmTraps(std::make_index_sequence<testvm::vmSlotCount>());
        table[testvm::DestroyJavaVMSlot] = reinterpret_cast<void*>(&destroyJavaVM);
        table[testvm::DetachCurrentThreadSlot] = reinterpret_cast<void*>(&detachCurrentThread);
        return table;
    }();
    return slots.data();
}

// The class-path option's entries, each looked up as a file from the current
// directory; the option is in the ANSI code page, as the VM reads it.
void sayClassPathEntries(const char* classPath) {
    std::string list = classPath;
    size_t start = 0;
    for (int index = 0; start <= list.size(); ++index) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        wchar_t wide[MAX_PATH * 4] = L"";
        MultiByteToWideChar(CP_ACP, 0, entry.c_str(), -1, wide, MAX_PATH * 4);
        DWORD attributes = GetFileAttributesW(wide);
        bool isFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        say("class path entry %d %s", index, isFile ? "is a file" : "is missing");
        start = end + 1;
    }
}

// HotSpot's way to its home: the narrow module path, cut at MAX_PATH.
void sayOwnNarrowPath() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&sayOwnNarrowPath), &self);
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    bool whole = length > 0 && length < MAX_PATH;
    DWORD attributes = whole ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    bool names = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    say("own narrow path %s %s", path, names ? "names the library" : "names nothing");
}

void sayVariable(const char* name) {
    char value[4096];
    SetLastError(0);
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        say("environment %s is unset", name);
    } else {
        say("environment %s = %s", name, length < sizeof value ? value : "<long>");
    }
}

using GetEnvFn = char*(__cdecl*)(const char*);

void sayValue(const char* source, const char* name, const char* value) {
    if (value == nullptr) {
        say("%s %s is unset", source, name);
    } else {
        say("%s %s = %s", source, name, value);
    }
}

// The process block, and the copies that getenv reads in the test VM's own C
// runtime and in the universal one, which a real VM's options come from.
void sayVariableEverywhere(const char* name) {
    sayVariable(name);
    sayValue("C runtime getenv", name, std::getenv(name));
    HMODULE ucrt = GetModuleHandleW(L"ucrtbase.dll");
    auto ucrtGetenv =
        ucrt == nullptr ? nullptr : reinterpret_cast<GetEnvFn>(reinterpret_cast<void*>(GetProcAddress(ucrt, "getenv")));
    if (ucrtGetenv == nullptr) {
        say("ucrtbase getenv %s: ucrtbase.dll is not loaded", name);
    } else {
        sayValue("ucrtbase getenv", name, ucrtGetenv(name));
    }
}

// "-Dtestvm.loadLibrary=PATH": the VM loads PATH by its full path, as
// System.loadLibrary does with a JNI library, once the launcher is done with
// the DLL search.
constexpr const char* kLoadLibraryOption = "-Dtestvm.loadLibrary=";

void loadLibraryAsTheVmWould(const char* path) {
    HMODULE library = LoadLibraryA(path);
    if (library != nullptr) {
        say("LoadLibrary %s: loaded", path);
    } else {
        say("LoadLibrary %s: failed with error %lu", path, static_cast<unsigned long>(GetLastError()));
    }
}

void sayDllDirectory(const char* when) {
    wchar_t directory[MAX_PATH * 4] = L"";
    DWORD length = GetDllDirectoryW(MAX_PATH * 4, directory);
    say("DLL directory %s: %s", when, length < MAX_PATH * 4 ? utf8(directory).c_str() : "<long>");
}

}  // namespace

extern "C" __declspec(dllexport) int32_t TESTVM_JNICALL JNI_CreateJavaVM(Vm** vm, void** env, void* rawArgs) {
    VmState& s = state();
    say("loaded with current directory %s", utf8(s.loadDirectory).c_str());
    say("DLL directory while loading: %s", utf8(s.loadDllDirectory).c_str());
    const auto* args = static_cast<const VmInitArgs*>(rawArgs);
    if (vm == nullptr || env == nullptr || args == nullptr) wrongCall("JNI_CreateJavaVM without its three pointers");
    if (s.created) wrongCall("JNI_CreateJavaVM called twice");
    say("JNI_CreateJavaVM version 0x%08lx, %d options, ignoreUnrecognized %d",
        static_cast<unsigned long>(args->version), static_cast<int>(args->nOptions),
        static_cast<int>(args->ignoreUnrecognized));
    bool fail = false;
    const char* classPath = nullptr;
    bool checkClassPath = false;
    bool showStack = false;
    bool checkHome = false;
    for (int32_t i = 0; i < args->nOptions; ++i) {
        const VmOption& option = args->options[i];
        say("option %d = %s (extraInfo %s)", static_cast<int>(i), option.optionString,
            option.extraInfo == nullptr ? "null" : "set");
        if (std::strcmp(option.optionString, "-Dtestvm.create=fail") == 0) fail = true;
        if (std::strcmp(option.optionString, "-Dtestvm.classpath=check") == 0) checkClassPath = true;
        if (std::strcmp(option.optionString, "-Dtestvm.stack=show") == 0) showStack = true;
        if (std::strcmp(option.optionString, "-Dtestvm.home=check") == 0) checkHome = true;
        if (startsWith(option.optionString, "-Djava.class.path=")) classPath = option.optionString + 18;
    }
    for (int32_t i = 0; i < args->nOptions; ++i) {
        const char* option = args->options[i].optionString;
        if (std::strncmp(option, kLoadLibraryOption, std::strlen(kLoadLibraryOption)) == 0) {
            loadLibraryAsTheVmWould(option + std::strlen(kLoadLibraryOption));
        }
    }
    wchar_t directory[MAX_PATH * 4] = L"";
    GetCurrentDirectoryW(MAX_PATH * 4, directory);
    say("current directory at creation: %s", utf8(directory).c_str());
    if (checkClassPath && classPath != nullptr) sayClassPathEntries(classPath);
    if (checkHome) sayOwnNarrowPath();
    if (showStack)
        say("stack reserve of the creating thread: %lu KiB",
            static_cast<unsigned long>(currentThreadStackReserve() >> 10));
    sayDllDirectory("at creation");
    sayVariableEverywhere("_JAVA_OPTIONS");
    sayVariableEverywhere("JAVA_TOOL_OPTIONS");
    // A variable nobody removes, showing that the environment does get through.
    sayVariable("TESTVM_CONTROL");
    if (fail) {
        say("creation fails");
        return -1;
    }
    s.env.functions = envTable();
    s.vm.functions = vmTable();
    s.created = true;
    *vm = &s.vm;
    *env = &s.env;
    say("created");
    return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Printing from here is not safe; JNI_CreateJavaVM reports it.
        VmState& s = state();
        GetCurrentDirectoryW(MAX_PATH * 4, s.loadDirectory);
        GetDllDirectoryW(MAX_PATH * 4, s.loadDllDirectory);
    }
    return TRUE;
}
