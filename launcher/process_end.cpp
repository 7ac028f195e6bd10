#include "launcher/process_end.h"

#include "diag/failure_notice.h"
#include "platform/platform.h"

ProcessEnd processEndOf(LaunchOutcome outcome) {
    switch (outcome) {
        case LaunchOutcome::carryOn:  // not an end; the entry returns 0 should the wait on the worker end
        case LaunchOutcome::mainReturned:
            return {0, false};
        // Every line is already flushed; the C runtime's exit processing is skipped.
        case LaunchOutcome::workerNotCreated:
            return {3, true};
        case LaunchOutcome::ownPathUnknown:
        case LaunchOutcome::launcherFileUnopened:
        case LaunchOutcome::tailMarkerMissing:
        case LaunchOutcome::startArgumentsUnusable:
        case LaunchOutcome::noRuntimeFolder:
        case LaunchOutcome::noMainClassGiven:
        case LaunchOutcome::vmLibraryNotLoaded:
        case LaunchOutcome::noCreateVmEntry:
        case LaunchOutcome::vmNotCreated:
        case LaunchOutcome::mainClassNotFound:
        case LaunchOutcome::mainClassNotLoaded:
        case LaunchOutcome::mainMethodNotFound:
        case LaunchOutcome::argumentArrayFailed:
        case LaunchOutcome::mainThrew:  // as the java command ends
        case LaunchOutcome::mainThreadNotDetached:
            break;
    }
    return {1, false};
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
