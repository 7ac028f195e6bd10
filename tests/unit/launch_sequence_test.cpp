#include "launcher/launch_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "diag/failure_notice.h"
#include "diag/log_lines.h"
#include "launcher/process_end.h"
#include "runtime/bin_runtime.h"
#include "tests/support/platform_fake.h"
#include "tests/support/tail_fixture.h"

namespace {

bool refuseThread(ThreadEntry, void*, size_t, ThreadHandle*) {
    errno = EAGAIN;
    return false;
}

SystemError resourcesExhausted() { return SystemError{8, "Not enough memory resources are available.\r\n", true}; }

// The runtime folder of the config handed to the worker, when one was started.
std::vector<std::string>& startedWith() {
    static std::vector<std::string> runtimeFolders;
    return runtimeFolders;
}

// The stack sizes the worker was asked for.
std::vector<size_t>& startedWithStack() {
    static std::vector<size_t> sizes;
    return sizes;
}

// Records the worker's parameter and stack instead of starting it.
bool recordThread(ThreadEntry, void* param, size_t stackBytes, ThreadHandle*) {
    startedWith().push_back(static_cast<const LaunchConfig*>(param)->runtimeFolder);
    startedWithStack().push_back(stackBytes);
    return true;
}

void noWait(ThreadHandle) {}

// The faked platform of a launch whose worker never runs: the exits and the
// threads started recorded, nothing waited for; the platform as it was
// again once it ends.
struct RecordedLaunchPlatform {
    ScopedPlatform scoped;
    RecordedLaunchPlatform() {
        fakeExits();
        startedWith().clear();
        startedWithStack().clear();
        platform().createThread = recordThread;
        platform().waitThread = noWait;
    }
};

struct LaunchRun {
    int result;
    std::vector<std::string> lines;
    LaunchConfig config;
};

// The path the faked system gives as the launcher's own.
std::string& ownPath() {
    static std::string path;
    return path;
}

bool fakeOwnPath(std::string* out) {
    *out = ownPath();
    return true;
}

// Runs the launcher as the file `launcherPath`, started with `argument0`
// (its path when empty), into the log as it is.
int runLauncherAs(const std::string& launcherPath, std::string argument0, std::vector<std::string> arguments,
                  LauncherState& state) {
    ownPath() = launcherPath;
    platform().ownExecutablePath = fakeOwnPath;
    std::vector<char*> argv;
    if (argument0.empty()) argument0 = launcherPath;
    argv.push_back(&argument0[0]);
    for (auto& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return runLauncher(static_cast<int>(argv.size() - 1), argv.data(), state);
}

// The same with the log captured.
LaunchRun runAs(const std::string& launcherPath, std::string argument0, std::vector<std::string> arguments) {
    CapturedLog log;
    LauncherState state;
    LaunchRun run;
    run.result = runLauncherAs(launcherPath, std::move(argument0), std::move(arguments), state);
    run.lines = log.lines();
    run.config = state.config;
    return run;
}

LaunchRun runWith(const std::string& launcherPath, std::vector<std::string> arguments) {
    return runAs(launcherPath, "", std::move(arguments));
}

std::string sep() { return builtTarget().pathStyle == PathStyle::windows ? "\\" : "/"; }

// A VM library file where the built system's launch loads it from `runtime`.
void writeVmLibrary(const TempDir& dir, const std::string& runtime, const std::string& variant) {
    const TargetConventions& target = builtTarget();
    dir.write(runtime + "/" + target.vmLibraryFolder + "/" + variant + "/" + target.vmLibraryFile, "library");
}

TEST(RunLauncher, BinBranchTakesTheFolderAboveTheLaunchersFolder) {
    RecordedLaunchPlatform launch;
    TempDir dir;
    std::string exe = dir.write("Tool/jre/bin/run.exe", "MZ" + tailOf({"Demo", "1.0"})).string();
    writeVmLibrary(dir, "Tool/jre", "server");
    std::string tool = (dir.path() / "Tool").string();
    LaunchRun run = runWith(exe, {"-Xmx1g", "-cp", "a.jar;b.jar", "demo.Main", "x"});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(recordedExits().empty());
    EXPECT_EQ(run.config.runtimeFolder, tool + sep() + "jre");
    std::vector<std::string> expectedStart = {
        loggedLine(logline::kStartingLauncher),
        loggedLine(logline::kLauncherArgument, 0, exe.c_str()),
        loggedLine(logline::kLauncherArgument, 1, "-Xmx1g"),
        loggedLine(logline::kLauncherArgument, 2, "-cp"),
        loggedLine(logline::kLauncherArgument, 3, "a.jar;b.jar"),
        loggedLine(logline::kLauncherArgument, 4, "demo.Main"),
        loggedLine(logline::kLauncherArgument, 5, "x"),
        loggedLine(logline::kFoundTailMarker),
        loggedLine(logline::kTailField, "App Name", "Demo"),
    };
    ASSERT_GE(run.lines.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + expectedStart.size()), expectedStart);
    std::vector<std::string> expectedEnd = {
        loggedLine(logline::kExePath, exe.c_str()),
        loggedLine(logline::kMasterDirFromExePath, tool.c_str()),
        loggedLine(logline::kMasterFolder, tool.c_str()),
        loggedLine(logline::kLocatedBinRuntime, (tool + sep() + "jre").c_str()),
        loggedLine(logline::kRuntimePath, (tool + sep() + "jre").c_str()),
    };
    EXPECT_EQ(std::vector<std::string>(run.lines.end() - expectedEnd.size(), run.lines.end()), expectedEnd);
    EXPECT_EQ(startedWith(), std::vector<std::string>{tool + sep() + "jre"});
}

TEST(RunLauncher, OverrideBranchPicksTheNewestMatchingFolder) {
    RecordedLaunchPlatform launch;
    TempDir dir;
    std::string exe = dir.write("Tool/launch/run.exe", "MZ" + tailOf({})).string();
    dir.makeDir("Tool/rt-std-8-full");
    dir.makeDir("Tool/rt-std-17-full");
    dir.makeDir("Tool/rt-gpu-21-full");
    dir.write("Tool/BrindleApps/JreNameOverride", "std");
    std::string tool = (dir.path() / "Tool").string();
    LaunchRun run = runWith(exe, {"Main"});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.config.runtimeFolder, tool + sep() + "rt-std-17-full");
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), loggedLine(logline::kRuntimeNameIs, "std")),
              run.lines.end());
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), loggedLine(logline::kLocatedRuntime, "rt-std-17-full")),
              run.lines.end());
    EXPECT_EQ(run.lines.back(), loggedLine(logline::kRuntimePath, (tool + sep() + "rt-std-17-full").c_str()));
}

enum class LauncherFile { absent, withoutTail, withTail };

// A failure of the primary thread's steps: what the folder holds, the outcome
// that prepareLaunch returns and how the process ends after which lines.
struct PrimaryEndCase {
    const char* name;
    const char* launcher;  // below the folder
    LauncherFile file;
    bool refuseThread;
    LaunchOutcome prepared;
    RecordedExit exit;
    // The last lines, from the folder and argument 0.
    std::vector<std::string> (*lastLines)(const std::filesystem::path& dir, const std::string& exe);
};

void PrintTo(const PrimaryEndCase& c, std::ostream* os) { *os << c.name; }

class RunLauncherEnd : public testing::TestWithParam<PrimaryEndCase> {};

TEST_P(RunLauncherEnd, EachFailureIsItsOutcomeAndEndsTheProcessWithItsCodeAfterItsLine) {
    const PrimaryEndCase& c = GetParam();
    ScopedPlatform scoped;
    fakeExits();
    startedWith().clear();
    platform().createThread = c.refuseThread ? refuseThread : recordThread;
    platform().lastError = resourcesExhausted;
    TempDir dir;
    std::string exe = (dir.path() / std::filesystem::path(c.launcher).make_preferred()).string();
    if (c.file != LauncherFile::absent) {
        dir.write(c.launcher, c.file == LauncherFile::withTail ? "MZ" + tailOf({"App"}) : std::string("MZ"));
    }
    dir.makeDir("Tool/rt-other-8-full");
    // A launcher in a runtime's bin takes that runtime only beside its VM library.
    if (c.refuseThread) writeVmLibrary(dir, "Tool/jre", "server");

    {
        CapturedLog log;
        LauncherState state;
        ownPath() = exe;
        platform().ownExecutablePath = fakeOwnPath;
        std::vector<char*> argv = {&exe[0], nullptr};
        EXPECT_EQ(prepareLaunch(1, argv.data(), state), c.prepared);
        EXPECT_TRUE(recordedExits().empty());
    }
    LaunchRun run = runWith(exe, {"Main"});
    EXPECT_EQ(run.result, c.exit.code);
    EXPECT_EQ(recordedExits(), std::vector<RecordedExit>{c.exit});
    EXPECT_TRUE(startedWith().empty());
    std::vector<std::string> last = c.lastLines(dir.path(), exe);
    ASSERT_GE(run.lines.size(), last.size());
    EXPECT_EQ(std::vector<std::string>(run.lines.end() - last.size(), run.lines.end()), last);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLauncherEnd,
    testing::ValuesIn(std::vector<PrimaryEndCase>{
        {"LauncherFileMissing",
         "Tool/launch/run.exe",
         LauncherFile::absent,
         false,
         LaunchOutcome::launcherFileUnopened,
         {1, false},
         [](const std::filesystem::path&, const std::string& exe) {
             return std::vector<std::string>{loggedLine(logline::kTailFileUnopened, exe.c_str())};
         }},
        {"NoTailMarker",
         "Tool/launch/run.exe",
         LauncherFile::withoutTail,
         false,
         LaunchOutcome::tailMarkerMissing,
         {1, false},
         [](const std::filesystem::path&, const std::string&) {
             return std::vector<std::string>{loggedLine(logline::kMarkerNotFound, "Tail")};
         }},
        {"NoRuntimeFolder",
         "Tool/launch/run.exe",
         LauncherFile::withTail,
         false,
         LaunchOutcome::noRuntimeFolder,
         {1, false},
         [](const std::filesystem::path& dir, const std::string&) {
             return std::vector<std::string>{loggedLine(logline::kNoRuntimeFound, (dir / "Tool").string().c_str())};
         }},
        // The system's text keeps its own line break, so the report ends in an empty line.
        {"WorkerNotCreated",
         "Tool/jre/bin/run.exe",
         LauncherFile::withTail,
         true,
         LaunchOutcome::carryOn,
         {3, true},
         [](const std::filesystem::path&, const std::string&) {
             return std::vector<std::string>{loggedLine(logline::kSystemCallFailed, "WinLauncher", "CreateThread", 8,
                                                        "Not enough memory resources are available.\r"),
                                             ""};
         }},
    }),
    [](const testing::TestParamInfo<PrimaryEndCase>& info) { return std::string(info.param.name); });

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Where the launcher stands, and what it takes for its runtime: the bin rule
// only inside a runtime's bin folder, the master folder's listing elsewhere.
TEST(RunLauncher, LayoutsAroundABinFolder) {
    const bool windows = builtTarget().pathStyle == PathStyle::windows;
    struct Layout {
        const char* name;
        const char* launcher;
        std::vector<std::pair<const char*, const char*>> vmLibraries;  // runtime folder, variant
        std::vector<const char*> folders;
        std::vector<const char*> files;
        const char* binRuntime;  // the bin rule's runtime folder, or nullptr
        const char* master;
        const char* picked;  // the folder the listing picks, or nullptr for none
    };
    const Layout layouts[] = {
        {"a runtime's bin folder",
         "Tool/jre/bin/run.exe",
         {{"Tool/jre", "server"}},
         {},
         {},
         "Tool/jre",
         "Tool",
         nullptr},
        {"a runtime's bin folder with only the client VM",
         "Tool/jre/bin/run.exe",
         {{"Tool/jre", "client"}},
         {},
         {},
         "Tool/jre",
         "Tool",
         nullptr},
        {"an install folder below a bin folder",
         "tools/bin/Demo/launch/demo.exe",
         {{"tools/bin/Demo/rt--17-full", "server"}},
         {},
         {},
         nullptr,
         "tools/bin/Demo",
         "rt--17-full"},
        {"a bin folder without a VM library",
         "Tool/jre/bin/run.exe",
         {},
         {"Tool/jre/rt--8-x"},
         {},
         nullptr,
         "Tool/jre",
         "rt--8-x"},
        {"a BIN folder of a runtime",
         "Tool/jre/BIN/run.exe",
         {{"Tool/jre", "server"}},
         {"Tool/jre/rt--8-x"},
         {},
         windows ? "Tool/jre" : nullptr,
         windows ? "Tool" : "Tool/jre",
         windows ? nullptr : "rt--8-x"},
        {"a file named like a runtime beside the runtime",
         "Tool/launch/run.exe",
         {{"Tool/rt--17-full", "server"}},
         {},
         {"Tool/rt--18-full.zip"},
         nullptr,
         "Tool",
         "rt--17-full"},
        {"only a file named like a runtime",
         "Tool/launch/run.exe",
         {},
         {},
         {"Tool/rt--18-full.zip"},
         nullptr,
         "Tool",
         nullptr},
    };
    for (const Layout& layout : layouts) {
        RecordedLaunchPlatform launch;
        TempDir dir;
        std::string exe = dir.write(layout.launcher, "MZ" + tailOf({})).string();
        for (const auto& library : layout.vmLibraries) writeVmLibrary(dir, library.first, library.second);
        for (const char* folder : layout.folders) dir.makeDir(folder);
        for (const char* file : layout.files) dir.write(file, "PK");
        auto native = [&dir](const char* relative) { return (dir.path() / relative).make_preferred().string(); };
        LaunchRun run = runWith(exe, {"Main"});
        const std::string master = native(layout.master);
        EXPECT_TRUE(has(run.lines, "[Launcher] Master folder is " + master)) << layout.name;
        if (layout.binRuntime != nullptr) {
            EXPECT_EQ(run.config.runtimeFolder, native(layout.binRuntime)) << layout.name;
            EXPECT_TRUE(has(run.lines, "[Launcher] Located existing bin JRE runtime = " + native(layout.binRuntime)))
                << layout.name;
            EXPECT_FALSE(has(run.lines, "[Launcher] JRE name is is ")) << layout.name;
        } else if (layout.picked != nullptr) {
            EXPECT_EQ(run.config.runtimeFolder, master + sep() + layout.picked) << layout.name;
            EXPECT_TRUE(has(run.lines, std::string("[Launcher] Located existing JRE runtime = ") + layout.picked))
                << layout.name;
        } else {
            EXPECT_EQ(recordedExits(), (std::vector<RecordedExit>{{1, false}})) << layout.name;
            EXPECT_EQ(run.lines.back(), "[Launcher] [ERROR] No JRE runtime found in " + master) << layout.name;
        }
        for (const char* file : layout.files) {
            std::string name = std::filesystem::path(file).filename().string();
            for (const std::string& line : run.lines) EXPECT_EQ(line.find(name), std::string::npos) << line;
        }
    }
}

// The files a fake openFile finds; every other path is missing.
std::set<std::string>& presentFiles() {
    static std::set<std::string> files;
    return files;
}

FILE* openPresent(const char* path, bool) { return presentFiles().count(path) ? openScratchFile() : nullptr; }

TEST(StandsInRuntimeBin, BothSystemsConventions) {
    struct Case {
        const TargetConventions* target;
        const char* executable;
        std::set<std::string> files;
        const char* runtime;  // nullptr: not in a runtime's bin
    };
    const Case cases[] = {
        {&windowsConventions(),
         "C:\\Apps\\jre\\bin\\run.exe",
         {"C:\\Apps\\jre\\bin\\server\\jvm.dll"},
         "C:\\Apps\\jre"},
        {&windowsConventions(),
         "C:\\Apps\\jre\\bin\\run.exe",
         {"C:\\Apps\\jre\\bin\\client\\jvm.dll"},
         "C:\\Apps\\jre"},
        {&windowsConventions(),
         "C:\\Apps\\jre\\BIN\\run.exe",
         {"C:\\Apps\\jre\\bin\\server\\jvm.dll"},
         "C:\\Apps\\jre"},
        {&windowsConventions(),
         "C:\\Apps\\jre\\Bin\\run.exe",
         {"C:\\Apps\\jre\\bin\\server\\jvm.dll"},
         "C:\\Apps\\jre"},
        {&windowsX64Conventions(),
         "C:\\Apps\\jre\\bin\\run.exe",
         {"C:\\Apps\\jre\\bin\\server\\jvm.dll"},
         "C:\\Apps\\jre"},
        {&windowsConventions(), "C:\\Apps\\jre\\bin\\run.exe", {}, nullptr},
        {&windowsConventions(), "C:\\tools\\bin\\Demo\\launch\\demo.exe", {"C:\\tools\\bin\\server\\jvm.dll"}, nullptr},
        {&windowsConventions(), "C:\\tools\\bin\\Demo\\demo.exe", {"C:\\tools\\bin\\server\\jvm.dll"}, nullptr},
        {&windowsConventions(), "C:\\Apps\\jre\\binx\\run.exe", {"C:\\Apps\\jre\\bin\\server\\jvm.dll"}, nullptr},
        {&windowsConventions(), "C:\\Apps\\jre\\xbin\\run.exe", {"C:\\Apps\\jre\\bin\\server\\jvm.dll"}, nullptr},
        {&windowsConventions(), "C:\\bin\\run.exe", {"C:\\bin\\server\\jvm.dll"}, "C:\\"},
        {&windowsConventions(), "D:\\jdk\\bin\\run.exe", {"D:\\jdk\\bin\\server\\jvm.dll"}, "D:\\jdk"},
        {&windowsConventions(), "\\\\srv\\rt\\bin\\run.exe", {"\\\\srv\\rt\\bin\\server\\jvm.dll"}, "\\\\srv\\rt"},
        {&linuxConventions(), "/opt/jdk/bin/launcher", {"/opt/jdk/lib/server/libjvm.so"}, "/opt/jdk"},
        {&linuxConventions(), "/bin/launcher", {"/lib/server/libjvm.so"}, "/"},
        {&linuxConventions(), "/opt/jdk/bin/launcher", {"/opt/jdk/lib/client/libjvm.so"}, "/opt/jdk"},
        {&linuxConventions(), "/opt/jdk/bin/launcher", {"/opt/jdk/bin/server/jvm.dll"}, nullptr},
        {&linuxConventions(), "/opt/jdk/BIN/launcher", {"/opt/jdk/lib/server/libjvm.so"}, nullptr},
        {&linuxConventions(), "/usr/bin/demo/launcher", {"/usr/lib/server/libjvm.so"}, nullptr},
    };
    for (const Case& c : cases) {
        ScopedPlatform scoped;
        presentFiles() = c.files;
        platform().openFile = openPresent;
        CapturedLog log;
        std::string runtime = "unset";
        EXPECT_EQ(standsInRuntimeBin(c.executable, *c.target, &runtime), c.runtime != nullptr) << c.executable;
        EXPECT_EQ(runtime, c.runtime != nullptr ? c.runtime : "unset") << c.executable;
        EXPECT_EQ(log.text(), "") << "the probe is silent: " << c.executable;
    }
}

TEST(RunLauncher, TheWorkerGetsTheStackOfTheLastStackOption) {
    const std::pair<std::vector<std::string>, size_t> cases[] = {
        {{"Main"}, size_t{1} << 20},
        {{"-Xss8m", "Main"}, size_t{8} << 20},
        {{"-Xss8m", "-XX:ThreadStackSize=16384", "Main"}, size_t{16} << 20},
        {{"-Xss8m", "-Xssnone", "Main"}, size_t{1} << 20},
        // After the main class it is the application's argument.
        {{"Main", "-Xss8m"}, size_t{1} << 20},
    };
    for (const auto& c : cases) {
        RecordedLaunchPlatform launch;
        TempDir dir;
        std::string exe = dir.write("jre/bin/run.exe", "MZ" + tailOf({})).string();
        writeVmLibrary(dir, "jre", "server");
        runWith(exe, c.first);
        EXPECT_EQ(startedWithStack(), std::vector<size_t>{c.second}) << ::testing::PrintToString(c.first);
    }
}

TEST(RunLauncher, ClassPathWildcardsAreExpandedBeforeTheWorkerStarts) {
    RecordedLaunchPlatform launch;
    TempDir dir;
    std::string exe = dir.write("jre/bin/run.exe", "MZ" + tailOf({})).string();
    writeVmLibrary(dir, "jre", "server");
    dir.write("app/lib/only.jar", "");
    dir.makeDir("app/empty");
    std::string lib = (dir.path() / "app" / "lib").string() + sep();
    std::string empty = (dir.path() / "app" / "empty").string() + sep();
    const std::string between(1, builtTarget().commandLineClassPathSeparator);
    std::string value = "first.jar" + between + lib + "*" + between + empty + "*";
    LaunchRun run = runWith(exe, {"--class-path=" + value, "Main"});
    EXPECT_EQ(run.config.classPath, (std::vector<std::string>{"first.jar", lib + "only.jar"}));
    // The argument lines show the command line as it was given.
    EXPECT_TRUE(has(run.lines, "[Launcher]\t Arg[1]=--class-path=" + value));
}

bool unknownOwnPath(std::string*) {
    errno = ENOENT;
    return false;
}

SystemError pathNotFound() { return SystemError{3, "The system cannot find the path specified.\r\n", true}; }

TEST(RunLauncher, OwnFileComesFromTheSystemNotFromArgument0) {
    RecordedLaunchPlatform launch;
    TempDir dir;
    std::string exe = dir.write("Tool/jre/bin/run.exe", "MZ" + tailOf({"Demo"})).string();
    writeVmLibrary(dir, "Tool/jre", "server");
    // A file of argument 0's name in the current folder would be read instead.
    std::string tool = (dir.path() / "Tool").string();
    for (std::string argument0 : {"run", "My App", "Tool/jre/bin/run.exe"}) {
        SCOPED_TRACE(argument0);
        LaunchRun run = runAs(exe, argument0, {"Main"});
        EXPECT_EQ(run.result, 0);
        ASSERT_GE(run.lines.size(), 4u);
        EXPECT_EQ(run.lines[1], "[Launcher]\t Arg[0]=" + argument0);
        EXPECT_EQ(run.lines[3], "[Launcher] Found tail marker");
        EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "[Launcher] ExePath is " + exe), run.lines.end());
        EXPECT_EQ(run.config.runtimeFolder, tool + sep() + "jre");
    }
}

TEST(RunLauncher, UnknownOwnPathIsReportedAndEndsWithCode1) {
    ScopedPlatform scoped;
    fakeExits();
    startedWith().clear();
    platform().createThread = recordThread;
    LauncherState state;
    CapturedLog log;
    platform().ownExecutablePath = unknownOwnPath;
    platform().lastError = pathNotFound;
    std::string argument0 = "run.exe";
    char* argv[] = {&argument0[0], nullptr};
    {
        CapturedLog quiet;
        LauncherState prepared;
        EXPECT_EQ(prepareLaunch(1, argv, prepared), LaunchOutcome::ownPathUnknown);
    }
    EXPECT_EQ(runLauncher(1, argv, state), 1);
    EXPECT_EQ(recordedExits(), (std::vector<RecordedExit>{{1, false}}));
    EXPECT_TRUE(startedWith().empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "----- Starting Launcher -----",
                               "[Launcher]\t Arg[0]=run.exe",
                               "[WinLauncher] GetModuleFileName failed with error 3: The system cannot find the path "
                               "specified.\r",
                               "",
                           }));
}

// The failure notice of a launcher without standard output.
struct Notice {
    std::string title;
    std::string text;
};

std::vector<Notice>& shownNotices() {
    static std::vector<Notice> notices;
    return notices;
}

bool& outputConnected() {
    static bool connected = false;
    return connected;
}

void recordNotice(const std::string& title, const std::string& text) { shownNotices().push_back({title, text}); }

// Runs one way of failing; the launch's log lines are in the log then.
using FailingRun = void (*)(const TempDir& dir);

// The launcher in `relative` (with `content`, or no file when empty), started as launch/run.exe.
void launchAt(const TempDir& dir, const std::string& relative, const std::string& content) {
    std::string exe = content.empty() ? (dir.path() / relative).string() : dir.write(relative, content).string();
    LauncherState state;
    runLauncherAs(exe, (dir.path() / "launch" / "run.exe").string(), {"Main"}, state);
}

// The worker thread of a launch whose primary thread ran to its end.
void workerOf(const TempDir& dir, std::vector<std::string> arguments) {
    platform().createThread = recordThread;
    platform().waitThread = noWait;
    std::string exe = dir.write("Tool/jre/bin/Demo.exe", "MZ" + tailOf({"Demo"})).string();
    writeVmLibrary(dir, "Tool/jre", "server");
    LauncherState state;
    runLauncherAs(exe, "", std::move(arguments), state);
    launchThreadMain(&state.config);
}

struct NoticeCase {
    const char* name;
    FailingRun run;
    int exitCode;
    const char* title;
    const char* step;
};

const std::vector<NoticeCase>& noticeCases() {
    static const std::vector<NoticeCase> cases = {
        {"OwnPathUnknown",
         [](const TempDir&) {
             platform().ownExecutablePath = unknownOwnPath;
             platform().lastError = pathNotFound;
             std::string argument0 = "C:/Apps/Demo/run.exe";
             char* argv[] = {&argument0[0], nullptr};
             LauncherState state;
             runLauncher(1, argv, state);
         },
         1, "run.exe", "The launcher could not find its own file."},
        {"OwnFileMissing", [](const TempDir& dir) { launchAt(dir, "launch/gone.exe", ""); }, 1, "gone.exe",
         "The launcher could not read the settings stored in its own file."},
        {"NoTailMarker", [](const TempDir& dir) { launchAt(dir, "launch/plain.exe", "MZ"); }, 1, "plain.exe",
         "The launcher could not read the settings stored in its own file."},
        {"NoRuntimeFolder", [](const TempDir& dir) { launchAt(dir, "Tool/launch/run.exe", "MZ" + tailOf({"Demo"})); },
         1, "Demo", "No Java runtime was found beside the application."},
        {"NoRuntimeFolderNorAppName",
         [](const TempDir& dir) { launchAt(dir, "Tool/launch/Tool.exe", "MZ" + tailOf({})); }, 1, "Tool.exe",
         "No Java runtime was found beside the application."},
        {"NoWorkerThread",
         [](const TempDir& dir) {
             platform().createThread = refuseThread;
             platform().lastError = resourcesExhausted;
             writeVmLibrary(dir, "Tool/jre", "server");
             launchAt(dir, "Tool/jre/bin/run.exe", "MZ" + tailOf({"Demo"}));
         },
         3, "Demo", "The launcher could not start the thread that runs the application."},
        {"StartFileNotUtf8",
         [](const TempDir& dir) {
             dir.write("Tool/BrindleApps/StartArguments", "-cp\napp.jar\xFF\n");
             launchAt(dir, "Tool/launch/run.exe", "MZ" + tailOf({"Demo"}));
         },
         1, "Demo", "The application's start arguments (StartArguments in its BrindleApps folder) could not be read."},
        {"NoMainClass", [](const TempDir& dir) { workerOf(dir, {}); }, 1, "Demo",
         "The command line names no main class to run."},
        {"NoVmLibrary", [](const TempDir& dir) { workerOf(dir, {"demo.Main"}); }, 1, "Demo",
         "The Java runtime's VM library could not be loaded."},
    };
    return cases;
}

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class FailureNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(FailureNotice, WithoutOutputOneMessageNamesTheApplicationTheStepAndTheLastLines) {
    const NoticeCase& c = GetParam();
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "output connected" : "no output");
        ScopedPlatform scoped;
        fakeExits();
        outputConnected() = connected;
        platform().streamReachesReader = [](FILE*) { return outputConnected(); };
        platform().showFailureMessage = recordNotice;
        shownNotices().clear();
        TempDir dir;
        CapturedLog log;
        c.run(dir);
        ASSERT_FALSE(recordedExits().empty());
        EXPECT_EQ(recordedExits().front().code, c.exitCode);
        if (connected) {
            EXPECT_TRUE(shownNotices().empty());
            continue;
        }
        ASSERT_EQ(shownNotices().size(), 1u);
        const Notice& notice = shownNotices()[0];
        EXPECT_EQ(notice.title, c.title);
        EXPECT_EQ(notice.text.rfind(std::string(c.step) + "\n\nThe last lines of its log:\n", 0), 0u) << notice.text;
        // The log's last line ends the text, without its line break.
        std::vector<std::string> lines = log.lines();
        while (!lines.empty() && (lines.back().empty() || lines.back() == "\r")) lines.pop_back();
        ASSERT_FALSE(lines.empty());
        std::string last = lines.back();
        if (!last.empty() && last.back() == '\r') last.pop_back();
        ASSERT_GE(notice.text.size(), last.size());
        EXPECT_EQ(notice.text.substr(notice.text.size() - last.size()), last) << notice.text;
        EXPECT_EQ(notice.text.find('\r'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureNotice, testing::ValuesIn(noticeCases()),
                         [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// The streams a fake streamReachesReader takes for connected.
std::set<FILE*>& connectedStreams() {
    static std::set<FILE*> streams;
    return streams;
}

// The log's own target decides whether anyone sees the failure, not standard
// output alone: a log sent to a standard error the launcher lacks, or nowhere,
// still shows the notice; a log file shows it only to a launcher started
// without standard output (a double click), which nobody watches now.
TEST(FailureNotice, TheLogsOwnTargetDecidesNotStandardOutputAlone) {
    FILE* logFile = openScratchFile();
    ASSERT_NE(logFile, nullptr);
    struct Case {
        const char* name;
        FILE* target;
        std::set<FILE*> connected;
        bool shown;
    };
    const Case cases[] = {
        {"standard output, connected", stdout, {stdout}, false},
        {"standard output, started without it", stdout, {stderr}, true},
        {"standard error, started without it but with standard output", stderr, {stdout}, true},
        {"standard error, connected", stderr, {stderr}, false},
        {"no log (LogTarget none, or a file that could not be opened)", nullptr, {stdout, stderr}, true},
        {"a log file, started with standard output", logFile, {stdout, logFile}, false},
        {"a log file, started without standard streams", logFile, {logFile}, true},
    };
    for (const Case& c : cases) {
        ScopedPlatform scoped;
        CapturedLog log;
        connectedStreams() = c.connected;
        platform().streamReachesReader = [](FILE* stream) { return connectedStreams().count(stream) != 0; };
        platform().showFailureMessage = recordNotice;
        shownNotices().clear();
        logState().out = c.target;
        noticeLaunchFailure(LaunchOutcome::noRuntimeFolder);
        EXPECT_EQ(shownNotices().size(), c.shown ? 1u : 0u) << c.name;
    }
    std::fclose(logFile);
    // An uncaught exception is the application's own end: never a notice.
    ScopedPlatform scoped;
    platform().showFailureMessage = recordNotice;
    shownNotices().clear();
    CapturedLog log;
    logState().out = nullptr;
    noticeLaunchFailure(LaunchOutcome::mainThrew);
    EXPECT_TRUE(shownNotices().empty());
}

TEST(FailureNoticeText, KeepsTheLastLinesOfTheLog) {
    CapturedLog log;
    for (int i = 0; i < 12; ++i) logMessage("line %d\n", i);
    printPlain("[ERROR] No class ");
    printPlain("specified. Exiting...\n");
    std::string text = failureNoticeText(LaunchOutcome::noMainClassGiven);
    std::string expected = "The command line names no main class to run.\n\nThe last lines of its log:\n";
    for (int i = 5; i < 12; ++i) expected += "\nline " + std::to_string(i);
    expected += "\n[ERROR] No class specified. Exiting...";
    EXPECT_EQ(text, expected);
}

// The worker thread's failures before the VM: the outcome of runWorker and
// the process end of launchThreadMain after the last line.
TEST(LaunchThreadMain, NoMainClassPrintsThePlainErrorAndEndsWith1) {
    ScopedPlatform scoped;
    fakeExits();
    LaunchConfig config;
    {
        CapturedLog log;
        EXPECT_EQ(runWorker(config), LaunchOutcome::noMainClassGiven);
    }
    CapturedLog log;
    launchThreadMain(&config);
    EXPECT_EQ(log.text(), loggedLine(logline::kNoClassSpecified) + "\n");
    EXPECT_EQ(recordedExits(), (std::vector<RecordedExit>{{1, false}}));
}

TEST(LaunchThreadMain, AFailedJavaLaunchEndsWith1AfterItsLine) {
    ScopedPlatform scoped;
    fakeExits();
    TempDir dir;
    LaunchConfig config;
    std::string mainClass = "demo.Main";
    config.mainClass = mainClass.c_str();
    config.runtimeFolder = (dir.path() / "no-runtime").string();
    {
        CapturedLog log;
        EXPECT_EQ(runWorker(config), LaunchOutcome::vmLibraryNotLoaded);
    }
    CapturedLog log;
    launchThreadMain(&config);
    EXPECT_EQ(log.lines().back(), loggedLine(logline::kNoVmLibrary));
    EXPECT_EQ(recordedExits(), (std::vector<RecordedExit>{{1, false}}));
}

// The exit codes the launcher's callers see.
TEST(ProcessEndOf, EveryOutcomeHasItsCode) {
    const std::vector<std::pair<LaunchOutcome, RecordedExit>> ends = {
        {LaunchOutcome::mainReturned, {0, false}},           {LaunchOutcome::ownPathUnknown, {1, false}},
        {LaunchOutcome::launcherFileUnopened, {1, false}},   {LaunchOutcome::tailMarkerMissing, {1, false}},
        {LaunchOutcome::noRuntimeFolder, {1, false}},        {LaunchOutcome::workerNotCreated, {3, true}},
        {LaunchOutcome::noMainClassGiven, {1, false}},       {LaunchOutcome::vmLibraryNotLoaded, {1, false}},
        {LaunchOutcome::noCreateVmEntry, {1, false}},        {LaunchOutcome::vmNotCreated, {1, false}},
        {LaunchOutcome::mainClassNotFound, {1, false}},      {LaunchOutcome::mainMethodNotFound, {1, false}},
        {LaunchOutcome::argumentArrayFailed, {1, false}},    {LaunchOutcome::mainThrew, {1, false}},
        {LaunchOutcome::startArgumentsUnusable, {1, false}}, {LaunchOutcome::mainClassNotLoaded, {1, false}},
        {LaunchOutcome::mainThreadNotDetached, {1, false}},
    };
    for (const auto& end : ends) {
        ScopedPlatform scoped;
        fakeExits();
        const ProcessEnd expected = processEndOf(end.first);
        EXPECT_EQ((RecordedExit{expected.exitCode, expected.atOnce}), end.second) << static_cast<int>(end.first);
        EXPECT_EQ(endProcess(end.first), end.second.code);
        EXPECT_EQ(recordedExits(), std::vector<RecordedExit>{end.second}) << static_cast<int>(end.first);
    }
}

}  // namespace
