#include "jvm/launch_java.h"

#include <string>
#include <vector>

#include "diag/failure_notice.h"
#include "diag/log.h"
#include "diag/log_lines.h"
#include "jvm/jni_binding.h"
#include "jvm/load_jvm_library.h"
#include "jvm/vm_option_form.h"
#include "platform/platform.h"
#include "text/modified_utf8.h"

namespace {

constexpr const char* kClassPathOption = "-Djava.class.path=";

// The class-path option, or the empty string for an empty list.
std::string classPathOption(const std::vector<std::string>& classPath, const TargetConventions& target) {
    std::string option;
    for (const std::string& entry : classPath) {
        option += option.empty() ? kClassPathOption : target.vmClassPathSeparator;
        option += entry;
    }
    return option;
}

// The VM's option strings: the class-path option first when there is one,
// then the JVM options in command-line order.
std::vector<std::string> vmOptionStrings(const LaunchConfig& config) {
    std::vector<std::string> options;
    std::string classPath = classPathOption(config.classPath, *config.target);
    if (!classPath.empty()) options.push_back(classPath);
    for (const char* option : config.jvmOptions) options.emplace_back(option);
    return options;
}

std::vector<jni::JavaVMOption> vmOptions(std::vector<std::string>& strings) {
    std::vector<jni::JavaVMOption> options;
    for (std::string& text : strings) options.push_back(jni::JavaVMOption{&text[0], nullptr});
    return options;
}

// The options the VM is created with. A failed step leaves the VM alive, and
// the VM may keep pointers into its options, so they are never released.
struct VmStartOptions {
    std::vector<std::string> strings;  // UTF-8, as the log shows them
    std::vector<std::string> texts;    // in the encoding the VM reads
    std::vector<jni::JavaVMOption> options;
};

// The option strings in the VM's encoding; one warning for each option that
// lost characters on the way (Windows: outside the system code page).
std::vector<std::string> vmOptionTexts(const std::vector<std::string>& strings) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < strings.size(); ++i) {
        bool lost = false;
        texts.push_back(platform().vmOptionText(strings[i], &lost));
        if (lost) {
            logMessage(logline::kOptionCharactersLost, static_cast<int>(i), strings[i].c_str());
        }
    }
    return texts;
}

VmStartOptions& vmStartOptions() {
    static auto* kept = new VmStartOptions;
    return *kept;
}

void logLaunchLists(const LaunchConfig& config) {
    logMessage(logline::kLaunchCall);
    for (size_t i = 0; i < config.jvmOptions.size(); ++i) {
        logMessage(logline::kJvmArgument, static_cast<int>(i), config.jvmOptions[i]);
    }
    for (size_t i = 0; i < config.classPath.size(); ++i) {
        logMessage(logline::kClassPathArgument, static_cast<int>(i), config.classPath[i].c_str());
    }
    for (size_t i = 0; i < config.appArguments.size(); ++i) {
        logMessage(logline::kAppArgument, static_cast<int>(i), config.appArguments[i]);
    }
}

// Passed on all the same (a caller may rely on it), but the user should see
// why the VM ignores the option or refuses to start.
void warnOfForeignOptions(const LaunchConfig& config) {
    for (size_t i = 0; i < config.jvmOptions.size(); ++i) {
        if (isVmOptionForm(config.jvmOptions[i])) continue;
        logMessage(logline::kForeignOptionForm, static_cast<int>(i), config.jvmOptions[i]);
    }
}

std::string slashedClassName(const char* mainClass) {
    std::string name = mainClass;
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    return name;
}

// Has the VM print a pending exception with its stack trace, which also
// clears it; true when there was one.
bool describePendingException(jni::JNIEnv* env) {
    if (env->functions->ExceptionOccurred(env) == nullptr) return false;
    env->functions->ExceptionDescribe(env);
    return true;
}

// Clears what a lookup that found nothing left pending.
void clearPendingException(jni::JNIEnv* env) {
    if (env->functions->ExceptionOccurred(env) != nullptr) env->functions->ExceptionClear(env);
}

// Throwable.toString() of a pending exception, as UTF-8, which clears it;
// empty when there is none or the text cannot be had.
std::string takePendingExceptionText(jni::JNIEnv* env) {
    const jni::NativeInterface& f = *env->functions;
    jni::jthrowable exception = f.ExceptionOccurred(env);
    if (exception == nullptr) return std::string();
    f.ExceptionClear(env);
    std::string text;
    jni::jclass type = f.GetObjectClass(env, exception);
    jni::jmethodID toString = type == nullptr ? nullptr : f.GetMethodID(env, type, "toString", "()Ljava/lang/String;");
    jni::jvalue none[1] = {};
    jni::jstring shown = toString == nullptr ? nullptr : f.CallObjectMethodA(env, exception, toString, none);
    const char* chars = shown == nullptr ? nullptr : f.GetStringUTFChars(env, shown, nullptr);
    if (chars != nullptr) {
        text = utf8FromModifiedUtf8(chars);
        f.ReleaseStringUTFChars(env, shown, chars);
    }
    clearPendingException(env);
    return text;
}

// FindClass reports a class that is not there as NoClassDefFoundError with
// the class's own name; anything else (a static initializer that threw, a
// class file of a newer Java, a missing superclass) is a class that is there
// but could not be loaded.
bool isMissingClass(const std::string& exceptionText, const std::string& slashedName) {
    return exceptionText == "java.lang.NoClassDefFoundError: " + slashedName;
}

// How main is started: the forms the java command accepts.
enum class MainForm {
    staticWithArguments,    // static void main(String[]), the classic entry
    staticWithout,          // static void main()
    instanceWithArguments,  // void main(String[]) on an instance
    instanceWithout,        // void main() on an instance
    javaFxApplication,      // an Application subclass: Application.launch(Class, String[])
};

struct MainEntry {
    MainForm form = MainForm::staticWithArguments;
    jni::jmethodID method = nullptr;
    jni::jclass launchClass = nullptr;     // the class whose static method is called
    jni::jmethodID constructor = nullptr;  // the no-argument one, for an instance main
};

constexpr const char* kWithArguments = "([Ljava/lang/String;)V";
constexpr const char* kWithout = "()V";

// Java 25 made the instance and argument-less mains final (JEP 512); the
// java command of older VMs refuses them (without preview features), so they
// are looked for only where the class that came with them, java.lang.IO, is.
bool takesNewMainForms(jni::JNIEnv* env) {
    jni::jclass marker = env->functions->FindClass(env, "java/lang/IO");
    clearPendingException(env);
    return marker != nullptr;
}

// As the java command does for a subclass of javafx.application.Application
// without a static main: the class is launched through JavaFX.
bool findJavaFxLaunch(jni::JNIEnv* env, jni::jclass mainClass, MainEntry* entry) {
    const jni::NativeInterface& f = *env->functions;
    jni::jclass application = f.FindClass(env, "javafx/application/Application");
    if (application == nullptr || f.IsAssignableFrom(env, mainClass, application) == 0) {
        clearPendingException(env);
        return false;
    }
    jni::jmethodID launch = f.GetStaticMethodID(env, application, "launch", "(Ljava/lang/Class;[Ljava/lang/String;)V");
    if (launch == nullptr) {
        clearPendingException(env);
        return false;
    }
    *entry = MainEntry{MainForm::javaFxApplication, launch, application};
    return true;
}

// The java command's choice among the entry points, in its order; false with
// the VM's NoSuchMethodError pending when there is none (the classic form's),
// or when an instance main's class has no constructor without arguments, of
// which the instance is made.
bool findMainEntry(jni::JNIEnv* env, jni::jclass mainClass, MainEntry* entry) {
    const jni::NativeInterface& f = *env->functions;
    jni::jmethodID method = f.GetStaticMethodID(env, mainClass, "main", kWithArguments);
    if (method != nullptr) {
        *entry = MainEntry{MainForm::staticWithArguments, method, mainClass};
        return true;
    }
    f.ExceptionClear(env);
    if (findJavaFxLaunch(env, mainClass, entry)) return true;
    if (takesNewMainForms(env)) {
        struct Candidate {
            MainForm form;
            bool isStatic;
            const char* signature;
        };
        const Candidate candidates[] = {
            {MainForm::instanceWithArguments, false, kWithArguments},
            {MainForm::staticWithout, true, kWithout},
            {MainForm::instanceWithout, false, kWithout},
        };
        for (const Candidate& c : candidates) {
            method = c.isStatic ? f.GetStaticMethodID(env, mainClass, "main", c.signature)
                                : f.GetMethodID(env, mainClass, "main", c.signature);
            if (method != nullptr) {
                *entry = MainEntry{c.form, method, mainClass};
                if (c.isStatic) return true;
                entry->constructor = f.GetMethodID(env, mainClass, "<init>", kWithout);
                return entry->constructor != nullptr;
            }
            f.ExceptionClear(env);
        }
    }
    // The classic form's error once more, for the report.
    f.GetStaticMethodID(env, mainClass, "main", kWithArguments);
    return false;
}

// Runs the entry; an exception it ends with is left pending.
void callMain(jni::JNIEnv* env, jni::jclass mainClass, const MainEntry& entry, jni::jobjectArray arguments) {
    const jni::NativeInterface& f = *env->functions;
    switch (entry.form) {
        case MainForm::staticWithArguments:
            f.CallStaticVoidMethod(env, mainClass, entry.method, arguments);
            return;
        case MainForm::staticWithout:
            f.CallStaticVoidMethod(env, mainClass, entry.method);
            return;
        case MainForm::javaFxApplication:
            f.CallStaticVoidMethod(env, entry.launchClass, entry.method, mainClass, arguments);
            return;
        case MainForm::instanceWithArguments:
        case MainForm::instanceWithout:
            break;
    }
    // The instance comes from the no-argument constructor, as the java
    // command makes it; a constructor that throws ends the run as an
    // exception from main does.
    jni::jvalue none[1] = {};
    jni::jobject instance = f.NewObjectA(env, mainClass, entry.constructor, none);
    if (instance == nullptr) return;
    jni::jvalue withArguments[1] = {};
    withArguments[0].l = arguments;
    f.CallVoidMethodA(env, instance, entry.method,
                      entry.form == MainForm::instanceWithArguments ? withArguments : none);
}

// The String[] for main; nullptr (with the VM's error pending) when the VM
// cannot make it.
jni::jobjectArray buildArgumentArray(jni::JNIEnv* env, const std::vector<const char*>& arguments) {
    jni::jclass stringClass = env->functions->FindClass(env, "java/lang/String");
    if (stringClass == nullptr) return nullptr;
    jni::jsize count = static_cast<jni::jsize>(arguments.size());
    jni::jobjectArray array = env->functions->NewObjectArray(env, count, stringClass, nullptr);
    if (array == nullptr) return nullptr;
    for (jni::jsize i = 0; i < count; ++i) {
        logMessage(logline::kSetArgument, static_cast<int>(i), arguments[i]);
        // The VM reads modified UTF-8: surrogate pairs beyond U+FFFF.
        std::string text = modifiedUtf8FromUtf8(arguments[i]);
        jni::jstring value = env->functions->NewStringUTF(env, text.c_str());
        if (value == nullptr) return nullptr;
        env->functions->SetObjectArrayElement(env, array, i, value);
    }
    return array;
}

// Runs main on the created VM; the outcome is the launch's.
LaunchOutcome runMain(jni::JavaVM* vm, jni::JNIEnv* env, const LaunchConfig& config) {
    std::string className = slashedClassName(config.mainClass);
    logMessage(logline::kSearchingClass, className.c_str());
    jni::jclass mainClass = env->functions->FindClass(env, modifiedUtf8FromUtf8(className).c_str());
    if (mainClass == nullptr) {
        logMessage(logline::kClassNotFound);
        // The reason goes to whoever is shown the failure; the log keeps its line.
        const std::string reason = takePendingExceptionText(env);
        if (reason.empty() || isMissingClass(reason, className)) return LaunchOutcome::mainClassNotFound;
        noteFailureDetail(reason);
        return LaunchOutcome::mainClassNotLoaded;
    }
    logMessage(logline::kSearchingMainMethod, className.c_str());
    MainEntry entry;
    if (!findMainEntry(env, mainClass, &entry)) {
        describePendingException(env);
        logMessage(logline::kMainMethodNotFound);
        return LaunchOutcome::mainMethodNotFound;
    }
    jni::jobjectArray arguments = buildArgumentArray(env, config.appArguments);
    if (arguments == nullptr) {
        describePendingException(env);
        logMessage(logline::kNoArgumentArray);
        return LaunchOutcome::argumentArrayFailed;
    }
    logMessage(logline::kAboutToExecute);
    logMessage(logline::kClosingLoggingFile);
    callMain(env, mainClass, entry, arguments);
    logMessage(logline::kRunComplete);
    // An uncaught exception is a failed run, as the java command reports it
    // (scripts and schedulers read the exit code). It stays pending: the
    // detach hands it to the thread's uncaught-exception handler, whose
    // default prints it as ExceptionDescribe would.
    const bool threw = env->functions->ExceptionOccurred(env) != nullptr;
    // As the java command leaves main's thread: the Java thread "main" ends,
    // which wakes the threads that join it, before the VM waits for them.
    const bool detached = vm->functions->DetachCurrentThread(vm) == jni::JNI_OK;
    if (!detached) logMessage(logline::kMainThreadNotDetached);
    logMessage(logline::kDestroyingRuntime);
    // Waits for the application's other non-daemon threads.
    vm->functions->DestroyJavaVM(vm);
    logMessage(logline::kDone);
    if (!detached) return LaunchOutcome::mainThreadNotDetached;
    return threw ? LaunchOutcome::mainThrew : LaunchOutcome::mainReturned;
}

}  // namespace

LaunchOutcome launchJava(const LaunchConfig& config) {
    // Options from the environment would reach the VM behind the launcher's back.
    platform().removeEnvironmentVariable("_JAVA_OPTIONS");
    platform().removeEnvironmentVariable("JAVA_TOOL_OPTIONS");

    void* library = loadJvmLibrary(config.runtimeFolder, *config.target);
    if (library == nullptr) {
        logMessage(logline::kNoVmLibrary);
        return LaunchOutcome::vmLibraryNotLoaded;
    }
    // The C runtimes already in the process (the launcher's own, and those the
    // VM library brought or found) made their copies of the environment before
    // the removal above; the VM reads its options with getenv from them.
    const char* const optionVariables[] = {"_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS"};
    platform().removeFromLoadedCRuntimes(optionVariables, 2);
    auto createJavaVM = reinterpret_cast<jni::CreateJavaVMFunction>(platform().findSymbol(library, "JNI_CreateJavaVM"));
    if (createJavaVM == nullptr) {
        logMessage(logline::kNoCreateVmEntry);
        return LaunchOutcome::noCreateVmEntry;
    }

    logLaunchLists(config);
    VmStartOptions& kept = vmStartOptions();
    kept.strings = vmOptionStrings(config);
    kept.texts = vmOptionTexts(kept.strings);
    kept.options = vmOptions(kept.texts);
    std::vector<jni::JavaVMOption>& options = kept.options;
    jni::JavaVMInitArgs args{};
    args.version = jni::JNI_VERSION_1_4;
    args.nOptions = static_cast<jni::jint>(options.size());
    args.options = options.empty() ? nullptr : options.data();
    args.ignoreUnrecognized = jni::JNI_TRUE;
    for (size_t i = 0; i < options.size(); ++i) {
        logMessage(logline::kJniOption, static_cast<int>(i), kept.strings[i].c_str());
    }

    warnOfForeignOptions(config);

    logMessage(logline::kCreatingVm);
    jni::JavaVM* vm = nullptr;
    jni::JNIEnv* env = nullptr;
    if (createJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != jni::JNI_OK) {
        logMessage(logline::kVmNotCreated);
        return LaunchOutcome::vmNotCreated;
    }
    logMessage(logline::kCreatedVm);
    return runMain(vm, env, config);
}
