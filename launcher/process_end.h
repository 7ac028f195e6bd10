// The process's exit code for each outcome of the launch: the one place that
// decides how the launcher ends.
#pragma once

#include "diag/launch_outcome.h"

struct ProcessEnd {
    int exitCode;
    bool atOnce;  // without the C runtime's exit processing
};

// The exit code and the way of ending that the list of outcomes
// (diag/launch_outcome.h) gives: 0 when main returned, 3 (at once) when the
// worker thread cannot be created, 1 for every other failure.
ProcessEnd processEndOf(LaunchOutcome outcome);

// Ends the process as processEndOf says, through the platform's exit entries;
// a failure is first shown to a user who has no output to read it in
// (noticeLaunchFailure). Returns the exit code should the exit return (as a
// test's does).
int endProcess(LaunchOutcome outcome);
