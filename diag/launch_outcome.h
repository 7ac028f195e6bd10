// How a step of the launch came out. The steps log their own lines and
// return one of these; the launch sequence alone turns it into the process's
// exit code (launcher/process_end.h), so no layer below it ends the process.
#pragma once

enum class LaunchOutcome {
    carryOn,  // the step did its part; the launch goes on
    // The primary thread, before the worker thread exists.
    ownPathUnknown,          // the system cannot tell the launcher's own path
    launcherFileUnopened,    // the launcher's own file cannot be opened
    tailMarkerMissing,       // the file holds no wrapper tail
    startArgumentsUnusable,  // the start file is there but cannot be read or used
    noRuntimeFolder,         // no runtime folder beside the launcher
    workerNotCreated,        // the worker thread cannot be created
    // The worker thread.
    noMainClassGiven,       // the command line names no main class
    vmLibraryNotLoaded,     // the runtime's VM library does not load
    noCreateVmEntry,        // the library exports no JNI_CreateJavaVM
    vmNotCreated,           // JNI_CreateJavaVM failed
    mainClassNotFound,      // the VM finds no main class
    mainClassNotLoaded,     // the main class is there but fails to load (its initializer threw, a newer class file)
    mainMethodNotFound,     // the main class has no main the java command would run
    argumentArrayFailed,    // the VM cannot make main's String[]
    mainReturned,           // main returned and the VM was destroyed
    mainThrew,              // main ended with an uncaught exception; the VM was destroyed
    mainThreadNotDetached,  // main returned but its thread could not leave the VM; the VM was destroyed
};
