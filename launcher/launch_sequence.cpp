#include "launcher/launch_sequence.h"

#include <string>

#include "diag/failure_notice.h"
#include "diag/log.h"
#include "diag/log_lines.h"
#include "diag/paths.h"
#include "diag/short_path.h"
#include "diag/system_error.h"
#include "jvm/launch_java.h"
#include "jvm/thread_stack_size.h"
#include "launcher/class_path_wildcards.h"
#include "launcher/process_end.h"
#include "platform/platform.h"
#include "runtime/bin_runtime.h"
#include "runtime/log_target.h"
#include "runtime/pick_folder.h"
#include "runtime/runtime_name_override.h"
#include "runtime/start_arguments.h"
#include "tail/tail_marker.h"

LauncherState& launcherState() {
    // Never destroyed: exit runs while the VM's threads may still read it.
    static auto* state = new LauncherState;
    return *state;
}

namespace {

// Finds the runtime folder beside the launcher; false when there is none.
bool locateRuntimeFolder(const std::string& masterFolder, const TargetConventions& target, std::string* runtimeFolder) {
    std::string runtimeName = readRuntimeNameOverride(masterFolder, target);
    logMessage(logline::kRuntimeNameIs, runtimeName.c_str());
    std::string chosen;
    if (!PickFolder(masterFolder, runtimeName, &chosen)) return false;
    logMessage(logline::kLocatedRuntime, chosen.c_str());
    *runtimeFolder = buildPath(masterFolder, chosen, target.pathStyle);
    return true;
}

// The last part of a path: what a user knows the launcher by when it has
// not yet read the application's name.
std::string fileNameOf(const std::string& path, PathStyle style) {
    size_t cut = style == PathStyle::windows ? path.find_last_of("\\/") : path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The folder above the launcher's own, or above the runtime whose bin folder
// holds the launcher. A root keeps its separator: a drive's root stays "X:\",
// which the drive-relative "X:" is not. Silent.
std::string masterFolderOf(const std::string& executablePath, const TargetConventions& target, bool* inBinFolder,
                           std::string* binRuntime) {
    const PathStyle style = target.pathStyle;
    std::string candidate = folderHolding(folderHolding(executablePath, style), style);
    *inBinFolder = standsInRuntimeBin(executablePath, target, binRuntime);
    return *inBinFolder ? folderHolding(candidate, style) : candidate;
}

// The start file's arguments before the command line's, classified anew;
// nothing changes without the file.
LaunchOutcome applyStartArguments(int argc, char** argv, const std::string& masterFolder, LauncherState& state) {
    bool present = false;
    LaunchOutcome read =
        readStartArguments(masterFolder, *state.config.target, &state.startCommand.fileArguments, &present);
    if (read != LaunchOutcome::carryOn || !present) return read;
    classifyWithStartArguments(argc, argv, masterFolder, state.startCommand, state.config);
    state.config.classPath = expandClassPathWildcards(state.config.classPath, *state.config.target);
    return LaunchOutcome::carryOn;
}

// The VM reads its class path in the system code page.
void giveClassPathNarrowForms(std::vector<std::string>& classPath) {
    for (std::string& entry : classPath) entry = pathForNarrowReader(entry, NarrowReader::codePage);
}

}  // namespace

LaunchOutcome prepareLaunch(int argc, char** argv, LauncherState& state) {
    const TargetConventions& target = *state.config.target;
    const PathStyle style = target.pathStyle;

    // The launcher's own file as the system knows it, not argument 0: a
    // parent chooses argument 0 freely, and a name the system found through
    // PATH or beside the launcher would be taken against the current folder.
    // Its folders are found once, silently, so that the log's target is
    // chosen before the first line; their lines come where they always have.
    std::string ownPath;
    const bool ownPathKnown = platform().ownExecutablePath(&ownPath);
    const SystemError ownPathError = ownPathKnown ? SystemError{} : platform().lastError();
    std::string executablePath;
    std::string masterFolder;
    std::string binRuntime;
    bool inBinFolder = false;
    if (ownPathKnown) {
        executablePath = absolutePath(ownPath, style);
        masterFolder = masterFolderOf(executablePath, target, &inBinFolder, &binRuntime);
        directLog(masterFolder, target);
    }

    state.tailMarker = buildTailMarker();
    classifyArguments(argc, argv, state.config);
    // Against the current directory as the launcher found it, before the
    // worker changes it around the VM library's load.
    state.config.classPath = expandClassPathWildcards(state.config.classPath, target);
    logMessage(logline::kStartingLauncher);
    for (int i = 0; i < argc; ++i) logMessage(logline::kLauncherArgument, i, argv[i]);
    nameFailingApplication(fileNameOf(argc > 0 ? argv[0] : "", style));

    if (!ownPathKnown) {
        logSystemError(logline::kWinLauncherComponent, logline::kGetModuleFileNameOperation, ownPathError);
        return LaunchOutcome::ownPathUnknown;
    }
    nameFailingApplication(fileNameOf(ownPath, style));
    LaunchOutcome tail = readWrapperTail(ownPath.c_str(), state.tailMarker, &state.tail);
    if (tail != LaunchOutcome::carryOn) return tail;
    nameFailingApplication(state.tail.appName);

    logMessage(logline::kExePath, executablePath.c_str());
    logMessage(logline::kMasterDirFromExePath, masterFolder.c_str());
    logMessage(logline::kMasterFolder, masterFolder.c_str());
    LaunchOutcome start = applyStartArguments(argc, argv, masterFolder, state);
    if (start != LaunchOutcome::carryOn) return start;
    giveClassPathNarrowForms(state.config.classPath);

    if (inBinFolder) {
        state.config.runtimeFolder = binRuntime;
        logMessage(logline::kLocatedBinRuntime, state.config.runtimeFolder.c_str());
    } else if (!locateRuntimeFolder(masterFolder, target, &state.config.runtimeFolder)) {
        logMessage(logline::kNoRuntimeFound, masterFolder.c_str());
        return LaunchOutcome::noRuntimeFolder;
    }
    logMessage(logline::kRuntimePath, state.config.runtimeFolder.c_str());
    return LaunchOutcome::carryOn;
}

int runLauncher(int argc, char** argv, LauncherState& state) {
    LaunchOutcome prepared = prepareLaunch(argc, argv, state);
    if (prepared != LaunchOutcome::carryOn) return endProcess(prepared);

    // main runs on this thread, with the stack the VM options ask for.
    ThreadHandle worker;
    const size_t stackBytes = mainThreadStackBytes(state.config.jvmOptions);
    if (!platform().createThread(launchThreadMain, &state.config, stackBytes, &worker)) {
        reportSystemError(logline::kWinLauncherComponent, logline::kCreateThreadOperation);
        return endProcess(LaunchOutcome::workerNotCreated);
    }
    platform().waitThread(worker);
    return 0;
}

LaunchOutcome runWorker(const LaunchConfig& config) {
    if (config.mainClass == nullptr) {
        printPlain(logline::kNoClassSpecified);
        return LaunchOutcome::noMainClassGiven;
    }
    return launchJava(config);
}

void launchThreadMain(void* param) { endProcess(runWorker(*static_cast<const LaunchConfig*>(param))); }
