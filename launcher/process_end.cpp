#include "launcher/process_end.h"

#include "diag/failure_notice.h"
#include "platform/platform.h"

ProcessEnd processEndOf(LaunchOutcome outcome) {
    const LaunchOutcomeFacts& facts = launchOutcomeFacts(outcome);
    return {facts.exitCode, facts.atOnce};
}

int endProcess(LaunchOutcome outcome) {
    const ProcessEnd end = processEndOf(outcome);
    // Whoever started the launcher without an output learns of a failure here.
    if (end.exitCode != 0) noticeLaunchFailure(outcome);
    if (end.atOnce) {
        platform().exitImmediately(end.exitCode);
    } else {
        platform().exitProcess(end.exitCode);
    }
    return end.exitCode;
}
