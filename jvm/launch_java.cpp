#include "jvm/launch_java.h"

#include <string>
#include <vector>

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
        return LaunchOutcome::mainClassNotFound;
    }
    logMessage(logline::kSearchingMainMethod, className.c_str());
    jni::jmethodID mainMethod = env->functions->GetStaticMethodID(env, mainClass, "main", "([Ljava/lang/String;)V");
    if (mainMethod == nullptr) {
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
    env->functions->CallStaticVoidMethod(env, mainClass, mainMethod, arguments);
    logMessage(logline::kRunComplete);
    // An uncaught exception is a failed run, as the java command reports it
    // (scripts and schedulers read the exit code).
    const bool threw = describePendingException(env);
    logMessage(logline::kDestroyingRuntime);
    // Waits for the application's other non-daemon threads.
    vm->functions->DestroyJavaVM(vm);
    logMessage(logline::kDone);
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
