// Every line the launcher writes to its log, in the order a launch writes them.
//
// These texts are a fixed interface. The programs that start the launcher read
// its log line by line and match these texts byte for byte, tags, blanks,
// spelling and odd wordings included, on every system: change none of them.
// A format is passed to logMessage (or printPlain) as it stands; the compiler
// checks its values against it there. Tests build their expectations from
// these constants; the integration tests keep the literal texts, so a change
// here still fails them.
#pragma once

namespace logline {

// The launch sequence on the primary thread.
inline constexpr char kStartingLauncher[] = "----- Starting Launcher -----\n";
// A tab and a blank after the tag.
inline constexpr char kLauncherArgument[] = "[Launcher]\t Arg[%d]=%s\n";
inline constexpr char kExePath[] = "[Launcher] ExePath is %s\n";
// The same folder twice, under two names.
inline constexpr char kMasterDirFromExePath[] = "[Launcher] Master dir from exe path is %s\n";
inline constexpr char kMasterFolder[] = "[Launcher] Master folder is %s\n";
inline constexpr char kLocatedBinRuntime[] = "[Launcher] Located existing bin JRE runtime = %s\n";
// "is is" as written.
inline constexpr char kRuntimeNameIs[] = "[Launcher] JRE name is is %s\n";
inline constexpr char kLocatedRuntime[] = "[Launcher] Located existing JRE runtime = %s\n";
inline constexpr char kNoRuntimeFound[] = "[Launcher] [ERROR] No JRE runtime found in %s\n";
inline constexpr char kRuntimePath[] = "[Launcher] JRE path is %s\n";
// A log file the settings folder names that cannot be written: kept only
// among the lines a failure notice shows, as the launch goes on without a log.
inline constexpr char kLogTargetUnusable[] =
    "[Launcher] [WARNING] The log file %s cannot be written; the launch goes on without a log\n";
// The start file in the settings folder: where it was read and each of its
// arguments, which come before those of the command line; or why it cannot
// be used (the path, the 1-based line, the limit).
inline constexpr char kStartArgumentsFrom[] = "[Launcher] Start arguments from %s\n";
inline constexpr char kStartArgument[] = "[Launcher]\t StartArg[%d]=%s\n";
inline constexpr char kStartArgumentsUnreadable[] = "[Launcher] [ERROR] Cannot read the start arguments file %s\n";
inline constexpr char kStartArgumentNotUtf8[] = "[Launcher] [ERROR] Start arguments file %s: line %d is not UTF-8\n";
inline constexpr char kStartArgumentNul[] = "[Launcher] [ERROR] Start arguments file %s: line %d holds a NUL byte\n";
inline constexpr char kStartArgumentTooLong[] =
    "[Launcher] [ERROR] Start arguments file %s: line %d is longer than %d bytes\n";
inline constexpr char kStartArgumentsTooLarge[] =
    "[Launcher] [ERROR] Start arguments file %s is larger than %d bytes\n";
// The worker thread's, without a prefix (printPlain): no main class was given.
inline constexpr char kNoClassSpecified[] = "[ERROR] No class specified. Exiting...\n";

// The wrapper tail.
inline constexpr char kTailFileUnopened[] = "Failed to extract wrapper tail - couldn't open file %s\n";
// Without a tag, and filled with kTailMarkerName.
inline constexpr char kMarkerNotFound[] = "Could not find marker: %s\n";
inline constexpr char kTailMarkerName[] = "Tail";
inline constexpr char kFoundTailMarker[] = "[Launcher] Found tail marker\n";
// Without a prefix (printPlain): the length read, the field's capacity, the text read.
inline constexpr char kStringTooLong[] = "***WARNING - STRING TOO LONG FOR ALLOC %d>%d! (READSTRING) [%s]\n";
// A field's name and value; a value longer than 99 bytes is cut to 99 and
// written with the second form.
inline constexpr char kTailField[] = "[Launcher] %s = %s\n";
inline constexpr char kTailFieldCut[] = "[Launcher] %s = %s...\n";
// The fields' names as their lines show them, in the order they follow the marker.
inline constexpr char kFieldAppName[] = "App Name";
inline constexpr char kFieldAppVersion[] = "App Version";
inline constexpr char kFieldJreVersion[] = "JRE Version";
inline constexpr char kFieldGuVersion[] = "GU Version";
inline constexpr char kFieldMinSplashMs[] = "Min Splash MS";
inline constexpr char kFieldSignaturePublicKey[] = "Signature Public Key";
inline constexpr char kFieldCanOverrideSplash[] = "Can Override Splash";
inline constexpr char kFieldInstallType[] = "Install Type";
inline constexpr char kFieldSilentParameter[] = "Silent Parameter";
inline constexpr char kFieldUpdateUrl[] = "Update URL";

// The runtime name override. Without a tag.
inline constexpr char kNoRuntimeNameOverride[] = "No JRE name override!\n";
// Filled with the default name, which is empty: a blank before the line break.
inline constexpr char kRuntimeNameDashIgnored[] = "Ignoring JRE name -, using %s\n";
inline constexpr char kRuntimeNameOverridden[] = "JRE name overridden to %s\n";

// The runtime folder's choice: the entry, the name and the entry's version.
inline constexpr char kFolderMatches[] = "[PickFolder] Folder %s matches %s with version %ld\n";
inline constexpr char kSetLatest[] = "[PickFolder] Set latest to %ld %s\n";

// The file probes of the path helpers.
inline constexpr char kFileMissing[] = "[Utils] File does NOT exist: %s\n";
inline constexpr char kFileExists[] = "[Utils] File exists: %s\n";

// Paths the VM reads in the system code page (the VM library's, the class
// path's entries, the master folder in an option): the short form taken, or,
// where the volume keeps no short name the code page holds, why the VM may not
// start.
inline constexpr char kShortPath[] = "[Utils] Short path of %s is %s\n";
inline constexpr char kNoShortPath[] =
    "[Utils] [WARNING] %s has no short name in the system code page; the VM reads this path in the code page and "
    "may not find it or fail to start\n";

// The VM library. "Bin" also where the folder is "lib"; "DLL" and "dll" and
// the "[Extractor]" tag on every system.
inline constexpr char kBinFolder[] = "[JNILaunch] Bin folder is %s\n";
inline constexpr char kLocatedLibrary[] = "[Utils] Located DLL (%s)\n";
inline constexpr char kLibraryLoaded[] = "[Extractor] Successfully loaded DLL (%s). JVM looks good.\n";
inline constexpr char kLibraryNotLoaded[] = "[Extractor] [SEVERE] Unable to load existing JVM dll.\n";
// After the lines above: the library's path, its processor and the one this
// launcher needs, each as "32-bit (x86)" or "machine 0x0200".
inline constexpr char kForeignLibraryMachine[] = "[Utils] %s is a %s library; this launcher needs a %s runtime.\n";

// The Java launch on the worker thread: "[JNILaunch]" up to "Created VM.",
// "[JNILauncher]" after it and on the failed creation, "[Utils]" on the mark
// that main starts.
inline constexpr char kNoVmLibrary[] = "[JNILaunch] [ERROR] Unable to load JRE library!\n";
inline constexpr char kNoCreateVmEntry[] = "[JNILaunch] [ERROR] JNI_CreateJavaVM not found in JRE library!\n";
inline constexpr char kLaunchCall[] = "[JNILaunch] ------- JNI Launch call -------\n";
inline constexpr char kJvmArgument[] = "[JNILaunch] JVM Argument %d = %s\n";
inline constexpr char kClassPathArgument[] = "[JNILaunch] CP Argument %d = %s\n";
inline constexpr char kAppArgument[] = "[JNILaunch] App Argument %d = %s\n";
inline constexpr char kOptionCharactersLost[] =
    "[JNILaunch] [WARNING] JVM option %d holds characters outside the system code page; they reach the VM as ?: %s\n";
// "=" without the blanks of the "JVM Argument" lines.
inline constexpr char kJniOption[] = "[JNILaunch] JNI Option %d=%s\n";
inline constexpr char kForeignOptionForm[] =
    "[JNILaunch] [WARNING] JVM option %d (%s) is not a form the VM accepts; the VM may ignore it or fail to start\n";
inline constexpr char kCreatingVm[] = "[JNILaunch] Creating VM...\n";
inline constexpr char kVmNotCreated[] = "[JNILauncher] Create Java VM Failed!\n";
inline constexpr char kCreatedVm[] = "[JNILaunch] Created VM.\n";
// "clazz" as written.
inline constexpr char kSearchingClass[] = "[JNILauncher] Searching for clazz %s\n";
inline constexpr char kClassNotFound[] = "[JNILauncher] Searching for clazz failed!\n";
inline constexpr char kSearchingMainMethod[] = "[JNILauncher] Searching for main method %s\n";
inline constexpr char kMainMethodNotFound[] = "[JNILauncher] Searching for main method failed!\n";
inline constexpr char kSetArgument[] = "[JNILauncher] Set argument %d to %s\n";
inline constexpr char kNoArgumentArray[] = "[JNILauncher] Unable to build the argument array!\n";
inline constexpr char kAboutToExecute[] = "[JNILauncher] About to execute static void method.\n";
// No file is closed: readers take this line as the mark that main starts.
inline constexpr char kClosingLoggingFile[] = "[Utils] Closing logging file.\n";
inline constexpr char kRunComplete[] = "[JNILauncher] Run complete.\n";
inline constexpr char kMainThreadNotDetached[] = "[JNILauncher] [ERROR] Could not detach the main thread.\n";
inline constexpr char kDestroyingRuntime[] = "[JNILauncher] Destroying runtime.\n";
inline constexpr char kDone[] = "[JNILauncher] Done!\n";

// A failed system call: the component, the operation, the system's code and
// its text, which keeps the system's own line break (so the line ends in an
// empty one); kUnknownError where the system has no text.
inline constexpr char kSystemCallFailed[] = "[%s] %s failed with error %d: %s\n";
inline constexpr char kUnknownError[] = "unknown error";
// The components and operations it names. "WinLauncher", "CreateThread" and
// "GetModuleFileName" on every system, as "LoadLibrary" also where dlopen
// failed.
inline constexpr char kWinLauncherComponent[] = "WinLauncher";
inline constexpr char kCreateThreadOperation[] = "CreateThread";
inline constexpr char kGetModuleFileNameOperation[] = "GetModuleFileName";
inline constexpr char kUtilsComponent[] = "Utils";
inline constexpr char kLoadLibraryOperation[] = "LoadLibrary";

}  // namespace logline
