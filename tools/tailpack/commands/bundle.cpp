// `tailpack bundle`: a distribution laid out in a new folder, from the launcher, a Java runtime and the
// application's jars.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "formats/failure.h"
#include "formats/pe/pe_version_numbers.h"
#include "formats/pe_image.h"
#include "runtime/runtime_name_override.h"
#include "tail/tail_marker.h"
#include "tools/tailpack/bundle/bundle_plan.h"
#include "tools/tailpack/bundle/class_path_jars.h"
#include "tools/tailpack/bundle/jlink_runtime.h"
#include "tools/tailpack/bundle/log_target_check.h"
#include "tools/tailpack/bundle/main_class.h"
#include "tools/tailpack/bundle/manifest.h"
#include "tools/tailpack/bundle/module_info.h"
#include "tools/tailpack/bundle/native_libraries.h"
#include "tools/tailpack/bundle/runtime_folder_name.h"
#include "tools/tailpack/cli/command.h"
#include "tools/tailpack/dist/runtime_layout.h"
#include "tools/tailpack/dist/start_record.h"
#include "tools/tailpack/files/build_beside.h"
#include "tools/tailpack/files/copy_tree.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/temporary_output.h"
#include "tools/tailpack/files/tree_size.h"
#include "tools/tailpack/stamp/stamp_options.h"
#include "tools/tailpack/wrapper/input_layout.h"
#include "tools/tailpack/wrapper/wrapper_options.h"

namespace fs = std::filesystem;

namespace {

const char kDescription[] =
    "Lays out a ready distribution in the new folder OUT, its master folder:\n"
    "  OUT/launch/NAME             LAUNCHER with its wrapper tail (as `tailpack write` writes it)\n"
    "  OUT/PREFIX-NAME-VERSION-REST  a copy of the Java runtime DIR (links followed, modification times\n"
    "                              kept), or the runtime jlink makes from it (--jlink): rt-std-17-full,\n"
    "                              rt-std-17-linked by default; the --native-library files in its lib/\n"
    "                              (bin/ on Windows)\n"
    "  OUT/BrindleApps/StartArguments  the start file: the JVM options, -cp and the class path (relative\n"
    "                              to OUT), the main class and the --arguments, one a line (UTF-8), which\n"
    "                              the launcher puts before its own arguments, so that a bare start, a\n"
    "                              shortcut, an \"Open with\" or a file association starts the\n"
    "                              application; <APPDIR> in a --jvm-option stands for the master\n"
    "                              folder wherever it is\n"
    "  OUT/BrindleApps/JreNameOverride  the runtime name (std unless --runtime-name gives another)\n"
    "  OUT/BrindleApps/LogTarget   where the launcher's log goes: --log's target, else\n"
    "                              <LOCALAPPDATA>/APP/launcher.log (APP: --app-name, else the launcher's\n"
    "                              name), so the application's own output stays its own\n"
    "  OUT/app/                    the --jar files and folders, the jars their manifests' Class-Path\n"
    "                              names, and the --module-path in app/mods (without --jlink)\n"
    "  OUT/start.sh or run.bat     one command: the launcher with the script's own arguments, which\n"
    "                              go on to the application\n"
    "  OUT/start-command.txt       the launcher's place and the start command as a record, for\n"
    "                              `tailpack installer` (not installed)\n"
    "The folder is assembled beside OUT (OUT.tailpack-PID-N.tmp), synced to the disk and renamed into\n"
    "place: a failure or an interruption (Ctrl-C, SIGTERM, SIGHUP) leaves no OUT and no temporary\n"
    "folder, and the next run for OUT removes one that a killed run left.\n"
    "With identity options, the Windows launcher is stamped first, as `tailpack stamp` does.\n"
    "With --console the distribution is a command-line tool's: a Windows launcher becomes the console\n"
    "variant (as `tailpack stamp --console` makes it), the log goes nowhere unless --log says where,\n"
    "and `tailpack deb` and `tailpack installer` make no menu entry for it unless asked.\n"
    "Without --main-class, the main class is the Main-Class of the first jar whose manifest names one;\n"
    "with it, the class must be in a jar or class folder of --jar. The main jar's manifest is read as\n"
    "java -jar reads it: Add-Opens, Add-Exports and Enable-Native-Access become JVM options. With\n"
    "--module MOD the module runs as a module from --module-path. Before each step that takes a while\n"
    "(the runtime's copy, jdeps, jlink) a line on standard error says what it works on; --quiet drops\n"
    "those lines.\n";

// Why a linked runtime has no class data archive: its java does not run
// here, or its jlink is older than the plugin.
const char kNoClassDataArchiveForeign[] =
    "tailpack bundle: the runtime has no class data archive, so the application starts slower: jlink makes one by "
    "running the new runtime's java, which cannot run on this machine (--jlink-option --generate-cds-archive where "
    "it can)\n";
const char kNoClassDataArchiveOld[] =
    "tailpack bundle: the runtime has no class data archive, so the application starts slower: jlink makes one from "
    "version 17 on\n";

// What the command line gives.
struct BundleArguments {
    std::string launcher;
    std::string out;
    std::optional<std::string> runtime;
    std::optional<std::string> runtimeName;
    std::optional<std::string> runtimeVersion;
    std::string prefix = "rt";
    std::optional<std::string> rest;
    std::string mainClass;
    std::vector<std::string> jars;
    std::optional<std::string> input;
    std::optional<std::string> mainJar;
    std::vector<std::string> jvmOptions;
    std::vector<std::string> arguments;
    std::string launcherFolder = "launch";
    std::optional<std::string> launcherName;
    bool quiet = false;
    std::optional<std::string> log;
    bool console = false;
    std::optional<std::string> vendor;
    bool jlink = false;
    std::vector<std::string> addModules;
    std::vector<std::string> modulePath;
    std::optional<std::string> module;
    std::vector<std::string> jlinkOptions;
    std::vector<std::string> nativeLibraries;
    WriteRequest tail;
    StampOptions identity;
};

// Everything the bundle is made of, worked out before anything is written.
struct BundleInputs {
    fs::path launcher;  // the launcher given, never changed
    fs::path out;
    fs::path runtime;
    std::vector<fs::path> jars;
    std::vector<ClassPathItem> classPath;  // the --jar entries and what their manifests' Class-Path names
    std::vector<std::string> classPathNotes;
    std::vector<std::string> manifestOptions;  // the main jar's Add-Opens and the like, as JVM options
    std::vector<std::string> notHonoured;      // the main jar's attributes only java -jar honours
    fs::path mainJar;                          // the jar that holds the main class; empty for a folder
    std::vector<fs::path> modulePath;          // --module-path
    std::vector<std::string> modulePlaces;     // their places under app/ in a copy (none when linked)
    std::string module;                        // --module's module; empty for a class-path application
    std::vector<std::string> startModules;     // --add-modules for the start file, without --jlink
    std::vector<fs::path> nativeLibraries;     // copied into the runtime's library folder
    std::string nativeLibraryNote;             // why JavaFX's may be the machine's; empty when not
    std::string mainClass;                     // dotted
    fs::path mainClassJar;                     // the jar whose manifest named it; empty when given
    bool quiet = false;                        // no lines on what the tool is doing
    JarShelf jarsRead;                         // each jar read once, however many steps ask
    WriteRequest tail;
    std::vector<std::string> stampNotes;       // the stamp's lines, printed once the bundle is in place
    std::vector<unsigned char> launcherBytes;  // stamped and with its tail
    bool windows = false;                      // the launcher is a Windows image
    uint16_t launcherMachine = 0;              // a Windows launcher's PE machine, else 0
    std::string runtimeVersion;
    std::string overrideContent;
    std::string logTarget;  // the --log value; empty without one
    BundleLayout layout;
    bool jlink = false;  // the runtime folder is made by jlink, not copied
    JlinkPlan jlinkPlan;
};

bool writeText(const fs::path& path, const std::string& text, fs::perms permissions, std::string* error) {
    return writeNewFile(path, std::vector<unsigned char>(text.begin(), text.end()), permissions, error);
}

bool createFolders(const fs::path& path, std::string* error) {
    std::error_code code;
    fs::create_directories(path, code);
    return !code || fail(error, "cannot create " + path.string() + ": " + reasonText(code));
}

// A path without trailing separators, so that its last component is its name.
fs::path withoutTrailingSeparator(const std::string& text) {
    fs::path path = fs::path(text).lexically_normal();
    return path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
}

std::string moduleList(const std::vector<std::string>& modules) {
    std::string list;
    for (const std::string& module : modules) list += (list.empty() ? "" : ",") + module;
    return list;
}

// The runtime's release file as text; empty when it has none.
std::string releaseText(const fs::path& runtime) {
    std::vector<unsigned char> release;
    std::string ignored;
    return readFileBytes(runtime / "release", &release, &ignored) ? std::string(release.begin(), release.end())
                                                                  : std::string();
}

std::string readVersion(const fs::path& runtime) {
    std::string version;
    return versionFromRelease(releaseText(runtime), &version) ? version : std::string();
}

// The PE machine of a Windows launcher of an expected kind, else 0.
uint16_t windowsLauncherMachine(const std::vector<unsigned char>& launcher) {
    const InputLayout layout = analyzeInput(launcher, buildTailMarker());
    return isWindowsKind(layout.kind) ? layout.pe.machine : 0;
}

// The VM library the launcher will load from the runtime: the first candidate
// that is a file; empty when there is none.
std::string firstVmLibrary(const fs::path& runtime, bool windows) {
    std::error_code code;
    for (const std::string& candidate : vmLibraryCandidates(windows)) {
        if (fs::is_regular_file(runtime / candidate, code)) return candidate;
    }
    return std::string();
}

// Parse: the arguments' usage errors, then the paths and the module list.
bool readArguments(const BundleArguments& args, BundleInputs* inputs, CommandFailure* failure) {
    if (args.out.empty()) return usageFailure(failure, "OUT is empty");
    if (!args.runtime) return usageFailure(failure, "--runtime is required");
    if (args.mainJar && !args.input) return usageFailure(failure, "--main-jar needs --input");
    if (args.input && !args.mainJar) return usageFailure(failure, "--input needs --main-jar");
    if (args.jars.empty() && !args.input && !args.module) {
        return usageFailure(failure, "--jar is required (or --input and --main-jar, or --module)");
    }
    if (args.module) {
        const size_t slash = args.module->find('/');
        inputs->module = args.module->substr(0, slash);
        if (slash != std::string::npos) inputs->mainClass = dottedClassName(args.module->substr(slash + 1));
        if (!isModuleName(inputs->module))
            return usageFailure(failure, "--module " + *args.module + " names no module");
        if (args.modulePath.empty()) return usageFailure(failure, "--module needs --module-path");
        if (!args.mainClass.empty()) return usageFailure(failure, "give the main class as --module MOD/CLASS");
    }
    for (const std::string& entry : args.modulePath) inputs->modulePath.push_back(withoutTrailingSeparator(entry));
    inputs->jlink = args.jlink;
    inputs->quiet = args.quiet;
    std::string error;
    for (const std::string& list : args.addModules) {
        if (!parseModuleList(list, inputs->jlink ? &inputs->jlinkPlan.modules : &inputs->startModules, &error)) {
            return usageFailure(failure, "--add-modules: " + error);
        }
    }
    inputs->jlinkPlan.options = args.jlinkOptions;
    if (!inputs->jlink && !inputs->jlinkPlan.options.empty()) {
        return usageFailure(failure, "--jlink-option needs --jlink");
    }
    if (!args.module) inputs->mainClass = dottedClassName(args.mainClass);
    inputs->runtime = *args.runtime;
    std::error_code code;
    if (!fs::is_directory(inputs->runtime, code))
        return runFailure(failure, inputs->runtime.string() + " is not a folder");
    inputs->launcher = args.launcher;
    inputs->out = withoutTrailingSeparator(args.out);
    // jpackage's form: the main jar first, for its manifest, then the other jars of the folder.
    if (args.input) {
        const fs::path mainJar = fs::path(*args.input) / *args.mainJar;
        if (!fs::is_regular_file(mainJar, code)) {
            return runFailure(failure, "--main-jar " + *args.mainJar + " is no file in " + *args.input);
        }
        std::vector<fs::path> jars;
        if (!jarsInFolder(*args.input, &jars, &error)) return runFailure(failure, error);
        inputs->jars.push_back(mainJar);
        for (const fs::path& jar : jars) {
            if (!fs::equivalent(jar, mainJar, code)) inputs->jars.push_back(jar);
        }
    }
    for (const std::string& jar : args.jars) inputs->jars.push_back(jar);
    inputs->tail = args.tail;
    return true;
}

// Whether the application's name, version, vendor or launcher name imply
// version strings of a Windows launcher.
bool hasImpliedIdentity(const BundleArguments& args) {
    return !args.tail.record.values[0].empty() || !args.tail.record.values[1].empty() || args.vendor ||
           args.launcherName;
}

// The identity options with those the application's identity implies where
// none is given: FileDescription from the name, FileVersion and
// ProductVersion from a version that is a dotted number, CompanyName from
// the vendor's name and OriginalFilename from the launcher's.
StampOptions impliedIdentity(const BundleArguments& args) {
    StampOptions options = args.identity;
    const std::string& name = args.tail.record.values[0];
    const std::string& version = args.tail.record.values[1];
    if (!name.empty()) impliedStampValue(&options, "file-description", name);
    VersionNumber number;
    if (parseVersionNumber(version, &number)) {
        impliedStampValue(&options, "file-version", version);
        impliedStampValue(&options, "product-version", version);
    }
    if (args.vendor) impliedStampValue(&options, "company-name", vendorName(*args.vendor));
    if (args.launcherName) impliedStampValue(&options, "original-filename", *args.launcherName);
    return options;
}

// Plan, the launcher: stamped with the identity options, then given its tail,
// as `stamp` comes before `write`.
bool planLauncher(const BundleArguments& args, BundleInputs* inputs, CommandFailure* failure) {
    std::string error;
    std::vector<unsigned char> bytes;
    if (!readFileBytes(inputs->launcher, &bytes, &error)) return runFailure(failure, error);
    const InputLayout original = analyzeInput(bytes, buildTailMarker());
    // A command-line tool's Windows launcher is the console variant; a Linux launcher is one as it is.
    const bool toConsole = args.console && original.isPe;
    if (hasStampOptions(args.identity) || (original.isPe && hasImpliedIdentity(args)) || toConsole) {
        if (!original.isPe) {
            return runFailure(failure,
                              "the identity options (--icon, --product-name and the like) apply to the Windows "
                              "launcher only; " +
                                  inputs->launcher.string() + " is a " + kindDescription(original.kind));
        }
        StampRequest identity;
        std::vector<unsigned char> stamped;
        if (!stampRequest(impliedIdentity(args), &identity, &error)) {
            return runFailure(failure, "cannot stamp " + inputs->launcher.string() + ": " + error);
        }
        if (toConsole) identity.subsystem = kSubsystemWindowsConsole;
        if (!planStamp(bytes, identity, &stamped, &inputs->stampNotes, &error)) {
            return runFailure(failure, "cannot stamp " + inputs->launcher.string() + ": " + error);
        }
        bytes = std::move(stamped);
    }
    if (!planWrite(bytes, inputs->tail, &inputs->launcherBytes, &error)) return runFailure(failure, error);
    inputs->windows = isWindowsLauncher(bytes);
    inputs->launcherMachine = windowsLauncherMachine(bytes);
    return true;
}

// Plan, a modular application: the module's jar or folder on the module
// path, and its main class: the one --module names, else its descriptor's,
// else its jar manifest's.
bool planModule(BundleInputs* inputs, CommandFailure* failure) {
    std::vector<ModuleEntry> modules;
    std::string error;
    if (!findModules(&inputs->jarsRead, inputs->modulePath, &modules, &error)) return runFailure(failure, error);
    const auto found = std::find_if(modules.begin(), modules.end(),
                                    [&](const ModuleEntry& entry) { return entry.name == inputs->module; });
    if (found == modules.end()) {
        return runFailure(failure,
                          "no modular jar or module folder of --module-path holds the module " + inputs->module);
    }
    if (inputs->mainClass.empty()) inputs->mainClass = found->mainClass;
    if (inputs->mainClass.empty()) {
        return runFailure(failure, "the module " + inputs->module + " (" + found->path.string() +
                                       ") names no main class; give --module " + inputs->module + "/CLASS");
    }
    return true;
}

// Plan, the main class and the class path: the class given, found in the
// class path, else the first manifest's; the jars the manifests' Class-Path
// names; and what the main jar's manifest asks of the java command.
bool planMainClass(BundleInputs* inputs, CommandFailure* failure) {
    std::error_code code;
    for (const fs::path& jar : inputs->jars) {
        if (!fs::exists(jar, code)) return runFailure(failure, "the jar " + jar.string() + " does not exist");
        inputs->classPath.push_back({jar, withoutTrailingSeparator(jar.string()).filename().string(), "",
                                     fs::is_directory(jar, code) && isJarFolder(jar)});
    }
    std::string error;
    if (!addManifestClassPath(&inputs->jarsRead, &inputs->classPath, &inputs->classPathNotes, &error))
        return runFailure(failure, error);
    if (!inputs->module.empty()) return planModule(inputs, failure);
    if (inputs->mainClass.empty() &&
        !findManifestMainClass(&inputs->jarsRead, inputs->jars, &inputs->mainClass, &inputs->mainClassJar, &error)) {
        return runFailure(failure, error);
    }
    std::vector<fs::path> sources;
    for (const ClassPathItem& item : inputs->classPath) {
        if (!item.jarFolder || !jarsInFolder(item.source, &sources, &error)) sources.push_back(item.source);
    }
    fs::path holder;
    if (!checkMainClass(&inputs->jarsRead, sources, inputs->mainClass, &holder, &error))
        return runFailure(failure, error);
    // java -jar reads the main jar's manifest only: the one that named the
    // main class, else the one that holds it.
    inputs->mainJar = !inputs->mainClassJar.empty() ? inputs->mainClassJar : holder;
    if (fs::is_regular_file(inputs->mainJar, code)) {
        const JarContents* contents = nullptr;
        if (!jarContents(&inputs->jarsRead, inputs->mainJar, &contents, &error)) return runFailure(failure, error);
        if (!manifestJvmOptions(contents->manifest, &inputs->manifestOptions, &error)) {
            return runFailure(failure, inputs->mainJar.string() + ": " + error);
        }
        inputs->notHonoured = manifestAttributesNotHonoured(contents->manifest);
    }
    return true;
}

// Plan, the native libraries the runtime's library folder takes: none of a
// name the runtime holds there itself, which the copy would replace.
bool planNativeLibraries(const BundleArguments& args, BundleInputs* inputs, std::string* error) {
    std::vector<fs::path> given(args.nativeLibraries.begin(), args.nativeLibraries.end());
    if (!findNativeLibraries(given, inputs->windows, &inputs->nativeLibraries, error)) return false;
    const fs::path folder = inputs->runtime / launcherConventions(inputs->windows).vmLibraryFolder;
    for (const fs::path& library : inputs->nativeLibraries) {
        std::error_code code;
        if (fs::exists(folder / library.filename(), code)) {
            return fail(error, "--native-library " + library.string() + " would replace the runtime's own " +
                                   (folder / library.filename()).string());
        }
    }
    return true;
}

// Plan, a line for JavaFX's modules on the module path without native
// libraries: Debian's module jars hold none, so the distribution would load
// those of the machine's java.library.path, where there are any.
std::string javafxLibrariesNote(BundleInputs* inputs) {
    if (inputs->modulePath.empty() || !inputs->nativeLibraries.empty()) return std::string();
    std::vector<ModuleEntry> modules;
    std::string ignored;
    if (!findModules(&inputs->jarsRead, inputs->modulePath, &modules, &ignored)) return std::string();
    const auto graphics = std::find_if(modules.begin(), modules.end(),
                                       [](const ModuleEntry& module) { return module.name == "javafx.graphics"; });
    if (graphics == modules.end()) return std::string();
    return "the module path holds JavaFX (" + graphics->path.string() +
           ") and no --native-library names its native libraries: unless its jars hold them, the distribution "
           "loads those of the machine's java.library.path (Debian's libopenjfx-jni), where there are any";
}

// Plan, the distribution's names: the runtime folder, the launcher's place,
// the jars and the start script.
bool planLayout(const BundleArguments& args, BundleInputs* inputs, CommandFailure* failure) {
    BundleRequest request;
    request.windows = inputs->windows;
    request.launcherFolder = args.launcherFolder;
    request.launcherName = args.launcherName ? *args.launcherName : inputs->launcher.filename().string();
    request.runtime.prefix = args.prefix;
    request.runtime.runtimeName = args.runtimeName.value_or(kDefaultRuntimeName);
    request.runtime.rest = args.rest.value_or(defaultRuntimeRest(inputs->jlink));
    request.runtime.version = args.runtimeVersion ? *args.runtimeVersion : readVersion(inputs->runtime);
    if (request.runtime.version.empty()) {
        return runFailure(failure, inputs->runtime.string() + "/release names no version; give --runtime-version");
    }
    inputs->runtimeVersion = request.runtime.version;
    request.writeOverride = true;
    inputs->overrideContent = request.runtime.runtimeName;
    for (const ClassPathItem& item : inputs->classPath) request.jarNames.push_back(item.place);
    request.jvmOptions = inputs->manifestOptions;
    // The module path: copied to app/mods and named in the start file, or linked into the runtime.
    if (!inputs->modulePath.empty() && !inputs->jlink) {
        const TargetConventions& target = launcherConventions(inputs->windows);
        std::string path;
        for (const fs::path& entry : inputs->modulePath) {
            const std::string place = std::string(kModulesFolder) + "/" + entry.filename().string();
            if (std::find(inputs->modulePlaces.begin(), inputs->modulePlaces.end(), place) !=
                inputs->modulePlaces.end()) {
                return runFailure(failure, "two --module-path entries share the name " + entry.filename().string());
            }
            inputs->modulePlaces.push_back(place);
            std::string native = std::string(kMasterFolderToken) + "/" + kApplicationFolder + "/" + place;
            if (inputs->windows) std::replace(native.begin(), native.end(), '/', '\\');
            path += (path.empty() ? "" : std::string(1, target.vmClassPathSeparator[0])) + native;
        }
        request.jvmOptions.push_back("--module-path=" + path);
    }
    if (!inputs->startModules.empty())
        request.jvmOptions.push_back("--add-modules=" + moduleList(inputs->startModules));
    if (!inputs->module.empty()) request.jvmOptions.push_back("-Djdk.module.main=" + inputs->module);
    std::string error;
    if (!planNativeLibraries(args, inputs, &error)) return runFailure(failure, error);
    inputs->nativeLibraryNote = javafxLibrariesNote(inputs);
    if (!inputs->nativeLibraries.empty()) {
        request.jvmOptions.push_back(nativeLibraryPathOption(runtimeFolderName(request.runtime), inputs->windows));
    }
    request.jvmOptions.insert(request.jvmOptions.end(), args.jvmOptions.begin(), args.jvmOptions.end());
    request.mainClass = inputs->mainClass;
    request.console = args.console;
    request.arguments = args.arguments;
    // A command-line tool's output is its own, and so are its error stream's lines: no log without --log.
    inputs->logTarget = args.log.value_or(
        args.console ? kConsoleLogTarget
                     : defaultLogTarget(inputs->tail.record.values[0], request.launcherName, inputs->windows));
    if (!checkLogTarget(inputs->logTarget, inputs->windows, &error)) {
        return args.log ? usageFailure(failure, error) : runFailure(failure, "the default log target: " + error);
    }
    if (!planBundle(request, &inputs->layout, &error)) return runFailure(failure, error);
    // A folder of jars goes on the class path as its jars, by the launcher's wildcard.
    for (size_t i = 0; i < inputs->classPath.size(); ++i) {
        if (inputs->classPath[i].jarFolder) inputs->layout.script.classPath[i] += "/*";
    }
    return checkStartScriptPlan(inputs->layout.script, &error) || runFailure(failure, error);
}

// Check: what needs the file system, before anything is written.
// A runtime of the other system or processor is refused even with --force,
// which accepts the unexpected but not a distribution that can never start;
// one without any VM library is written when forced, and `notReady` says why
// it does not start.
bool checkPlaces(const BundleInputs& inputs, std::string* notReady, std::string* error) {
    std::error_code code;
    const std::string library = firstVmLibrary(inputs.runtime, inputs.windows);
    const std::string foreign = firstVmLibrary(inputs.runtime, !inputs.windows);
    if (library.empty() && !foreign.empty()) {
        return fail(error,
                    foreignRuntimeReason(inputs.runtime.string(), inputs.windows, inputs.launcherMachine, foreign));
    }
    if (!library.empty() && inputs.launcherMachine != 0) {
        std::vector<unsigned char> bytes;
        if (!readFileBytes(inputs.runtime / library, &bytes, error)) return false;
        if (!checkVmLibraryMachine(inputs.launcherMachine, library, bytes, error)) return false;
    }
    if (library.empty()) {
        const std::vector<std::string> candidates = vmLibraryCandidates(inputs.windows);
        // A JDK 8 keeps its runtime one folder down.
        const bool jdk8 = fs::is_directory(inputs.runtime / "jre" / "bin", code);
        const std::string holds = inputs.runtime.string() + " holds no " + candidates[0];
        if (inputs.tail.force) {
            *notReady = holds + " or " + candidates[1] + ", so the launcher finds no Java VM there";
        } else if (jdk8) {
            return fail(error, holds + " but has a jre folder, as a JDK 8 has: its runtime is " +
                                   (inputs.runtime / "jre").string() + "; give --runtime " +
                                   (inputs.runtime / "jre").string());
        } else {
            return fail(error, holds + " or " + candidates[1] + " for this launcher; pass --force to copy it anyway");
        }
    }
    if (fs::exists(fs::symlink_status(inputs.out, code))) return fail(error, inputs.out.string() + " already exists");
    const fs::path parent = fs::absolute(inputs.out, code).parent_path();
    if (!fs::is_directory(parent, code)) return fail(error, "the folder " + parent.string() + " does not exist");
    const fs::path realParent = fs::canonical(parent, code);
    const fs::path realRuntime = fs::canonical(inputs.runtime, code);
    const std::string relative = realParent.lexically_relative(realRuntime).string();
    if (!relative.empty() && relative.compare(0, 2, "..") != 0) {
        return fail(error, "OUT lies inside the runtime folder it would copy");
    }
    if (!inputs.windows && !inputs.tail.force &&
        pathHasBinFolder((realParent / inputs.out.filename() / inputs.layout.launcherPath).string(), false)) {
        return fail(error,
                    "the launcher's path would hold a bin folder, and the launcher would take the folder above "
                    "its own for the runtime; choose another OUT or pass --force");
    }
    // A copy of a folder that holds OUT would copy itself into itself until its names grew too long.
    auto holdsOut = [&](const fs::path& folder) {
        if (!fs::is_directory(folder, code)) return false;
        const std::string inside = realParent.lexically_relative(fs::canonical(folder, code)).string();
        return !inside.empty() && inside.compare(0, 2, "..") != 0;
    };
    for (const ClassPathItem& item : inputs.classPath) {
        if (!fs::exists(item.source, code)) return fail(error, "the jar " + item.source.string() + " does not exist");
        if (holdsOut(item.source)) {
            return fail(error, "OUT lies inside the folder " + item.source.string() + " it would copy");
        }
    }
    for (const fs::path& entry : inputs.modulePath) {
        if (holdsOut(entry))
            return fail(error, "OUT lies inside the module folder " + entry.string() + " it would copy");
    }
    return true;
}

// A line on standard error before a step that takes a while.
void progress(const BundleInputs& inputs, const std::string& line) {
    if (inputs.quiet) return;
    std::fprintf(stderr, "tailpack bundle: %s\n", line.c_str());
    std::fflush(stderr);
}

// Check, the modular jars among those jdeps reads for the class path. On the
// class path a modular jar is an unnamed one, as the JVM sees it, but jdeps
// resolves it as a module and fails where one it requires is not there
// (jaxb-api's java.activation, which the JDK no longer has): such jars go on
// jdeps's class path for the others' sake, and the modules their descriptors
// require that the runtime holds are linked.
bool splitModularJars(BundleInputs* inputs, const std::vector<fs::path>& inputsRead, std::vector<fs::path>* read,
                      std::vector<fs::path>* modular, std::vector<std::string>* required, std::string* error) {
    const std::vector<std::string> held = modulesFromRelease(releaseText(inputs->runtime));
    for (const fs::path& path : inputsRead) {
        std::error_code code;
        std::vector<ModuleEntry> module;
        if (fs::is_regular_file(path, code) && !readJarModule(&inputs->jarsRead, path, &module, error)) return false;
        if (module.empty()) {
            read->push_back(path);
            continue;
        }
        modular->push_back(path);
        for (const std::string& name : module[0].requires) {
            if (std::find(held.begin(), held.end(), name) != held.end()) required->push_back(name);
        }
    }
    return true;
}

// Check, the runtime by jlink: which jlink runs, and the modules: those jdeps
// finds the jars need, and those given.
bool planRuntimeLink(BundleInputs* inputs, std::string* error) {
    const std::vector<std::string> given = inputs->jlinkPlan.modules;
    const std::vector<std::string> options = inputs->jlinkPlan.options;
    if (!planJlink(inputs->runtime, inputs->windows, inputs->runtimeVersion, std::getenv("JAVA_HOME"),
                   &inputs->jlinkPlan, error)) {
        return false;
    }
    inputs->jlinkPlan.options = options;
    inputs->jlinkPlan.appModulePath = inputs->modulePath;
    if (inputs->jlinkPlan.modulePath.empty()) inputs->jlinkPlan.runtimeModules = inputs->runtime / "jmods";
    std::vector<fs::path> sources;
    for (const ClassPathItem& item : inputs->classPath) sources.push_back(item.source);
    std::vector<fs::path> read;
    std::vector<fs::path> modular;
    std::vector<std::string> found;
    if (!splitModularJars(inputs, jdepsInputs(sources), &read, &modular, &found, error)) return false;
    if (!read.empty() || !modular.empty()) {
        progress(*inputs, "jdeps reads " + std::to_string(read.size() + modular.size()) +
                              " jars and class folders for the modules they need");
    }
    if (!read.empty() && !modulesFromJdeps(inputs->jlinkPlan, read, modular, inputs->runtimeVersion, &found, error)) {
        return false;
    }
    // jlink resolves the module's requires from the module path.
    if (!inputs->module.empty()) found.push_back(inputs->module);
    std::vector<std::string>& modules = inputs->jlinkPlan.modules;
    modules.clear();
    found.insert(found.end(), given.begin(), given.end());
    for (const std::string& module : found) {
        if (std::find(modules.begin(), modules.end(), module) == modules.end()) modules.push_back(module);
    }
    return true;
}

// Write: the whole distribution into `root`, a new folder.
bool assemble(const BundleInputs& inputs, const fs::path& root, std::vector<fs::path>* skipped, std::string* error) {
    const fs::path launcher = root / inputs.layout.launcherPath;
    if (!createFolders(launcher.parent_path(), error)) return false;
    if (!writeNewFile(launcher, inputs.launcherBytes, kProgramPermissions, error)) return false;
    const fs::path runtimeFolder = root / inputs.layout.runtimeFolder;
    if (inputs.jlink) {
        progress(inputs, "jlink links " + std::to_string(inputs.jlinkPlan.modules.size()) + " modules into " +
                             inputs.layout.runtimeFolder);
        if (!runJlink(inputs.jlinkPlan, runtimeFolder, error)) return false;
    } else {
        const TreeSize size = measureTree(inputs.runtime);
        progress(inputs, "copying the runtime " + inputs.runtime.string() + ": " + megabytes(size.bytes) + " in " +
                             std::to_string(size.files) + " files");
        if (!copyTree(inputs.runtime, runtimeFolder, skipped, error)) return false;
    }
    const fs::path libraryFolder = runtimeFolder / launcherConventions(inputs.windows).vmLibraryFolder;
    if (!inputs.nativeLibraries.empty() && !createFolders(libraryFolder, error)) return false;
    for (const fs::path& library : inputs.nativeLibraries) {
        if (!copyFile(library, libraryFolder / library.filename(), error)) return false;
    }
    // The settings folder: the start file always, the override and the log's target when asked for.
    const StartScriptPlan& script = inputs.layout.script;
    const fs::path settings = root / kSettingsFolderName;
    if (!createFolders(settings, error) ||
        !writeText(settings / kStartArgumentsFileName, startArgumentsText(script), kReadablePermissions, error)) {
        return false;
    }
    if (!inputs.layout.overridePath.empty() &&
        !writeText(root / inputs.layout.overridePath, inputs.overrideContent, kReadablePermissions, error)) {
        return false;
    }
    if (!inputs.logTarget.empty() &&
        !writeText(settings / kLogTargetFileName, inputs.logTarget, kReadablePermissions, error)) {
        return false;
    }
    for (size_t i = 0; i < inputs.classPath.size(); ++i) {
        const fs::path source = inputs.classPath[i].source;
        const fs::path target = root / inputs.layout.classPath[i];
        std::error_code code;
        if (!createFolders(target.parent_path(), error)) return false;
        if (fs::is_directory(source, code)) {
            if (!copyTree(source, target, skipped, error)) return false;
        } else if (!copyFile(source, target, error)) {
            return false;
        }
    }
    for (size_t i = 0; i < inputs.modulePlaces.size(); ++i) {
        const fs::path target = root / kApplicationFolder / inputs.modulePlaces[i];
        std::error_code code;
        if (!createFolders(target.parent_path(), error)) return false;
        if (fs::is_directory(inputs.modulePath[i], code)) {
            if (!copyTree(inputs.modulePath[i], target, skipped, error)) return false;
        } else if (!copyFile(inputs.modulePath[i], target, error)) {
            return false;
        }
    }
    // The launcher's place, as a record that `tailpack installer` reads back.
    if (!writeText(root / kStartCommandFileName, startCommandText(script), kReadablePermissions, error)) return false;
    return writeText(root / startScriptName(script.windows), startScriptText(script), kProgramPermissions, error);
}

// Write: the distribution assembled in a folder of its own beside OUT, synced
// and renamed into place; a failure or an interruption leaves neither.
bool writeDistribution(const BundleInputs& inputs, std::vector<fs::path>* skipped, std::string* error) {
    const auto build = [&](const fs::path& folder, fs::path* result, std::string* reason) {
        *result = folder;
        return assemble(inputs, folder, skipped, reason) && syncTree(folder, reason);
    };
    return buildBesideOut(inputs.out, build, error);
}

// The lines of a bundle in place: the stamp's, jlink's sizes, the links left
// out, and how to start it.
void reportBundle(const BundleInputs& inputs, const std::vector<fs::path>& skipped, const std::string& notReady) {
    for (const std::string& note : inputs.stampNotes) std::printf("tailpack bundle: %s\n", note.c_str());
    if (!inputs.mainClassJar.empty()) {
        std::printf("tailpack bundle: the main class is %s, from the manifest of %s\n", inputs.mainClass.c_str(),
                    inputs.mainClassJar.string().c_str());
    }
    for (const std::string& note : inputs.classPathNotes) std::printf("tailpack bundle: %s\n", note.c_str());
    for (const ClassPathItem& item : inputs.classPath) {
        if (item.reason.empty()) continue;
        std::printf("tailpack bundle: %s/%s, named by %s, goes on the class path%s\n", kApplicationFolder,
                    item.place.c_str(), item.reason.c_str(), item.absolute ? " first" : "");
    }
    if (!inputs.nativeLibraryNote.empty()) std::printf("tailpack bundle: %s\n", inputs.nativeLibraryNote.c_str());
    if (!inputs.nativeLibraries.empty()) {
        std::printf("tailpack bundle: %zu native libraries go into %s/%s, the start file's java.library.path\n",
                    inputs.nativeLibraries.size(), inputs.layout.runtimeFolder.c_str(),
                    launcherConventions(inputs.windows).vmLibraryFolder);
    }
    for (const std::string& name : inputs.notHonoured) {
        std::printf(
            "tailpack bundle: the manifest of %s names a %s, which only the java command's -jar honours; the "
            "launcher does not\n",
            inputs.mainJar.string().c_str(), name.c_str());
    }
    if (inputs.jlink) {
        const std::vector<std::string> unseen = serviceModulesLeftOut(inputs.jlinkPlan.modules);
        std::string reminder;
        if (!unseen.empty()) {
            std::string names;
            for (const std::string& module : unseen) names += (names.empty() ? "" : ", ") + module;
            reminder = "; jdeps cannot see modules used only through services (" + names +
                       "): name those the application needs with --add-modules";
        }
        std::printf(
            "tailpack bundle: jlink made the runtime of %s from the modules %s: %s instead of %s for a copy%s\n",
            inputs.layout.runtimeFolder.c_str(), moduleList(inputs.jlinkPlan.modules).c_str(),
            megabytes(treeSize(inputs.out / inputs.layout.runtimeFolder)).c_str(),
            megabytes(treeSize(inputs.runtime)).c_str(), reminder.c_str());
        if (!inputs.jlinkPlan.classDataArchive) {
            std::fputs(inputs.windows ? kNoClassDataArchiveForeign : kNoClassDataArchiveOld, stdout);
        }
    }
    if (!skipped.empty()) {
        std::printf("tailpack bundle: skipped %zu links that lead nowhere, such as %s\n", skipped.size(),
                    skipped[0].string().c_str());
    }
    std::error_code code;
    const bool linkable = inputs.windows ? fs::is_directory(inputs.runtime / "jmods", code)
                                         : fs::is_regular_file(inputs.runtime / "bin" / "jlink", code);
    const std::string smaller = !inputs.jlink && linkable ? "; --jlink would make it smaller" : "";
    if (!notReady.empty()) {
        std::printf("tailpack bundle: %s is written (%s), as --force asked, but does not start: %s\n",
                    inputs.out.string().c_str(), megabytes(treeSize(inputs.out)).c_str(), notReady.c_str());
        return;
    }
    std::printf("tailpack bundle: %s is ready (%s%s); start it with %s\n", inputs.out.string().c_str(),
                megabytes(treeSize(inputs.out)).c_str(), smaller.c_str(),
                (inputs.out / startScriptName(inputs.windows)).string().c_str());
}

CommandHelp describeBundle(BundleArguments* args) {
    std::vector<OptionGroup> groups = {
        {"Distribution:",
         {
             maybeOption("runtime", "DIR", &args->runtime,
                         "the Java runtime to copy (required); a Windows launcher needs one for its own processor "
                         "(32-bit x86 or 64-bit x64)"),
             maybeOption("runtime-name", "NAME", &args->runtimeName,
                         "the runtime name, in the folder name and the override file (default: std)"),
             maybeOption("runtime-version", "N", &args->runtimeVersion,
                         "the version in the folder name (default: the major version in DIR/release)"),
             textOption("prefix", "P", &args->prefix, "the folder name's prefix (default: rt)"),
             maybeOption("rest", "R", &args->rest, "the folder name's rest (default: full, or linked with --jlink)"),
             textOption("main-class", "CLASS", &args->mainClass,
                        "the application's main class, a.b.C or a/b/C; it must be in a jar or class folder of "
                        "--jar (default: the Main-Class of the first jar whose manifest names one)"),
             listOption("jar", "PATH", &args->jars,
                        "a jar or class folder for the class path (repeatable; at least one, or --input); a folder "
                        "is copied whole, and jdeps reads the jars inside it too; a folder of jars without class "
                        "files goes on the class path as its jars (FOLDER/*)"),
             maybeOption("input", "DIR", &args->input,
                         "as jpackage's --input: every jar in DIR on the class path, --main-jar first (with --jar, "
                         "before those)"),
             maybeOption("main-jar", "JAR", &args->mainJar,
                         "the main jar, a file name in --input's DIR; its manifest names the main class unless "
                         "--main-class does"),
             withDashedValues(listOption("jvm-option", "OPT", &args->jvmOptions,
                                         "an option for the Java VM, such as -Xmx256m (repeatable)")),
             withDashedValues(listOption("arguments", "ARG", &args->arguments,
                                         "an argument the application always gets first, before those of the "
                                         "command line (repeatable; jpackage's --arguments), in the start file "
                                         "after the main class")),
             textOption("launcher-folder", "NAME", &args->launcherFolder,
                        "the launcher's folder in OUT (default: launch)"),
             maybeOption("launcher-name", "NAME", &args->launcherName,
                         "the launcher's file name (default: LAUNCHER's); a Windows launcher's OriginalFilename "
                         "unless --original-filename gives another"),
             maybeOption(kVendorOption, "NAME", &args->vendor,
                         "who ships the application, as `installer --vendor` and `deb --vendor` take it (\"NAME\" or "
                         "\"NAME <ADDRESS>\"): a Windows launcher's CompanyName, NAME, unless --company-name gives "
                         "another"),
             flagOption("quiet", &args->quiet, "no lines on standard error about the steps that take a while"),
             flagOption("console", &args->console,
                        "a command-line tool: a Windows launcher becomes the console variant (Windows CUI: the "
                        "console's standard streams, cmd waits for it and sees its exit code, Ctrl+C reaches the "
                        "VM); the log goes to none unless --log says otherwise; deb and installer make no menu "
                        "entry unless asked"),
             maybeOption("log", "TARGET", &args->log,
                         "where the launcher writes its log: stdout, stderr, none, or a FILE relative to OUT or "
                         "beginning with <LOCALAPPDATA> (the user's local application data folder; on Linux "
                         "$XDG_STATE_HOME, else ~/.local/state), appended to and kept under about 2 MiB; written to "
                         "BrindleApps/LogTarget (default: <LOCALAPPDATA>/APP/launcher.log, APP the --app-name, else "
                         "the launcher's name without .exe)"),
         },
         ""},
        {"Runtime by jlink:",
         {
             flagOption("jlink", &args->jlink,
                        "link the runtime with jlink instead of copying DIR: only the modules the application needs, "
                        "--strip-debug --no-header-files --no-man-pages; prints its size and the copy's. For a Linux "
                        "launcher DIR is a JDK and its bin/jlink links its own modules; for a Windows launcher DIR is "
                        "a Windows JDK of the same version, whose jmods the machine's jlink ($JAVA_HOME/bin/jlink, "
                        "else jlink on PATH) links"),
             listOption("module-path", "PATH", &args->modulePath,
                        "a modular jar, a module folder or a folder of them, as java's --module-path (repeatable): "
                        "copied to app/mods and named in the start file, or linked into the runtime with --jlink"),
             maybeOption("module", "MOD[/CLASS]", &args->module,
                         "start the named module MOD of --module-path, as java --module does: its main class is CLASS, "
                         "else its descriptor's (jar --main-class); --jar is then optional"),
             listOption("add-modules", "M[,M...]", &args->addModules,
                        "modules to link besides those that jdeps --print-module-deps --ignore-missing-deps "
                        "--multi-release N finds the jars need (repeatable): those used only through services, "
                        "such as jdk.crypto.ec, jdk.localedata, jdk.zipfs, jdk.compiler, jdk.charsets"),
             withDashedValues(listOption("jlink-option", "OPT", &args->jlinkOptions,
                                         "an option for jlink, such as --compress=2 or --bind-services (repeatable)")),
             listOption("native-library", "PATH", &args->nativeLibraries,
                        "a native library the application loads (JNI), or a folder of them: its .so files (.dll "
                        "for a Windows launcher), copied into the runtime's lib/ (bin/ on Windows), which the start "
                        "file names as java.library.path (repeatable); JavaFX's from Debian's libopenjfx-jni, which "
                        "its module jars lack, so that the distribution runs where openjfx is not installed"),
         },
         ""},
    };
    for (const OptionGroup& group : tailOptionGroups(&args->tail)) groups.push_back(group);
    groups.push_back(stampOptionGroup(&args->identity));
    return {kDescription, groups, "", {{"LAUNCHER", &args->launcher}, {"OUT", &args->out}}};
}

int runBundle(const BundleArguments& args) {
    std::string error;
    BundleInputs inputs;
    CommandFailure failure;
    if (!readArguments(args, &inputs, &failure) || !planLauncher(args, &inputs, &failure) ||
        !planMainClass(&inputs, &failure) || !planLayout(args, &inputs, &failure)) {
        return reportFailure("bundle", failure.message, failure.code);
    }
    std::string notReady;
    if (!checkPlaces(inputs, &notReady, &error) || (inputs.jlink && !planRuntimeLink(&inputs, &error))) {
        return reportFailure("bundle", error, kExitFailed);
    }
    warnAboutWindowsFieldBytes("bundle", inputs.tail, inputs.windows);
    removeLeftovers("bundle", inputs.out);
    std::vector<fs::path> skipped;
    if (!writeDistribution(inputs, &skipped, &error)) return reportFailure("bundle", error, kExitFailed);
    reportBundle(inputs, skipped, notReady);
    return kExitDone;
}

}  // namespace

CommandHelp bundleCommandHelp() { return describedHelp(describeBundle); }

int runBundleCommand(const Command& command, const std::vector<std::string>& args) {
    return runCommand(command, args, describeBundle, runBundle);
}
