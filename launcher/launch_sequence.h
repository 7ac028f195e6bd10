// The launch sequence on the primary thread and the worker thread's entry.
#pragma once

#include <vector>

#include "launcher/command_line.h"
#include "tail/tail_record.h"

// Everything the primary thread sets up before the worker thread starts; the
// worker only reads it.
struct LauncherState {
    std::vector<unsigned char> tailMarker;
    KeptTailFields tail;
    LaunchConfig config;
};

// The process's one launcher state.
LauncherState& launcherState();

// Classifies the command line, logs it, reads the tail, derives the folders and
// hands the launch to the worker thread, whose exit ends the process. Returns
// only if the wait on the worker ends (0), or with the exit code of a failure
// whose process exit returned (as a test's does).
int runLauncher(int argc, char** argv, LauncherState& state);

// The worker thread: `param` is the LaunchConfig. Ends the process with 1 when
// no main class was given, else with the Java launch's result.
void launchThreadMain(void* param);
