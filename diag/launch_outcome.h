// How a step of the launch came out. The steps log their own lines and
// return one of these; the launch sequence alone turns it into the process's
// exit code (launcher/process_end.h), so no layer below it ends the process.
#pragma once

#include <cstddef>

// Every outcome once, with what follows from it: X(name, exit code, whether
// the process ends at once, without the C runtime's exit processing, and the
// failing step in the words of the failure notice, or nullptr where the
// process ends without one). The README's exit-code table is checked
// against this list.
#define LAUNCH_OUTCOMES(X)                                                                                        \
    /* The step did its part; the launch goes on (not an end: the entry returns 0 should the wait end). */        \
    X(carryOn, 0, false, nullptr)                                                                                 \
    /* The primary thread, before the worker thread exists. */                                                    \
    X(ownPathUnknown, 1, false, "The launcher could not find its own file.")                                      \
    X(launcherFileUnopened, 1, false, "The launcher could not read the settings stored in its own file.")         \
    X(tailMarkerMissing, 1, false, "The launcher could not read the settings stored in its own file.")            \
    X(startArgumentsUnusable, 1, false,                                                                           \
      "The application's start arguments (StartArguments in its BrindleApps folder) could not be read.")          \
    X(noRuntimeFolder, 1, false, "No Java runtime was found beside the application.")                             \
    /* Every line is already flushed when the worker cannot be made. */                                           \
    X(workerNotCreated, 3, true, "The launcher could not start the thread that runs the application.")            \
    /* The worker thread. */                                                                                      \
    X(noMainClassGiven, 1, false, "The command line names no main class to run.")                                 \
    X(vmLibraryNotLoaded, 1, false, "The Java runtime's VM library could not be loaded.")                         \
    X(noCreateVmEntry, 1, false, "The Java runtime's VM library could not be loaded.")                            \
    X(vmNotCreated, 1, false, "The Java VM could not be started.")                                                \
    X(mainClassNotFound, 1, false, "The application's main class or its main method was not found.")              \
    /* The main class is there but fails to load (its initializer threw, a newer class file). */                  \
    X(mainClassNotLoaded, 1, false, "The application's main class could not be loaded.")                          \
    X(mainMethodNotFound, 1, false, "The application's main class or its main method was not found.")             \
    X(argumentArrayFailed, 1, false, "The Java application could not be started.")                                \
    /* main returned and the VM was destroyed. */                                                                 \
    X(mainReturned, 0, false, nullptr)                                                                            \
    /* main ended with an uncaught exception and the VM was destroyed: 1, as the java command ends; the launch */ \
    /* worked and the VM described the exception on the application's error stream, so no notice. */              \
    X(mainThrew, 1, false, nullptr)                                                                               \
    /* main returned but its thread could not leave the VM; the VM was destroyed. */                              \
    X(mainThreadNotDetached, 1, false, "The application ended, but its main thread could not leave the Java VM.")

enum class LaunchOutcome {
#define LAUNCH_OUTCOME_NAME(name, exitCode, atOnce, notice) name,
    LAUNCH_OUTCOMES(LAUNCH_OUTCOME_NAME)
#undef LAUNCH_OUTCOME_NAME
};

struct LaunchOutcomeFacts {
    const char* name;
    int exitCode;
    bool atOnce;
    const char* notice;  // nullptr: no failure notice
};

inline const LaunchOutcomeFacts& launchOutcomeFacts(LaunchOutcome outcome) {
    static constexpr LaunchOutcomeFacts facts[] = {
#define LAUNCH_OUTCOME_FACTS(name, exitCode, atOnce, notice) {#name, exitCode, atOnce, notice},
        LAUNCH_OUTCOMES(LAUNCH_OUTCOME_FACTS)
#undef LAUNCH_OUTCOME_FACTS
    };
    return facts[static_cast<size_t>(outcome)];
}
