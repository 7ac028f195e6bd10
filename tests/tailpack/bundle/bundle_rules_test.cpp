#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "formats/pe_image.h"
#include "runtime/pick_folder.h"
#include "tests/support/refusal.h"
#include "tests/tailpack/image_fixture.h"
#include "tools/tailpack/bundle/bundle_plan.h"
#include "tools/tailpack/bundle/jlink_runtime.h"
#include "tools/tailpack/bundle/native_libraries.h"
#include "tools/tailpack/bundle/runtime_folder_name.h"
#include "tools/tailpack/bundle/start_script.h"
#include "tools/tailpack/cli/arguments.h"
#include "tools/tailpack/dist/runtime_layout.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/windows_names.h"

namespace {

std::string bundleRefusal(const BundleRequest& request, BundleLayout* layout) {
    return refusal([&](std::string* error) { return planBundle(request, layout, error); });
}

TEST(RuntimeFolderParts, AcceptedNamesAreSelectedByTheLaunchersRules) {
    struct Case {
        RuntimeFolderParts parts;
        bool windows;
        bool accepted;
    };
    const Case cases[] = {
        {{"rt", "std", "17", "full"}, true, true},
        {{"rt", "", "17", "full"}, true, true},  // the default runtime name
        {{"", "std", "8", ""}, false, true},
        {{"rt", "std", "17", "with-more-dashes"}, true, true},
        {{"rt", "std", "0017", "x"}, false, true},
        {{"rt", "std", "2147483647", "x"}, false, true},
        {{"r-t", "std", "17", "full"}, false, false},
        {{"rt", "s-td", "17", "full"}, false, false},
        {{"rt", "std", "", "full"}, false, false},
        {{"rt", "std", "17u5", "full"}, false, false},
        {{"rt", "std", "+17", "full"}, false, false},
        {{"rt", "std", "2147483648", "full"}, false, false},
        {{"rt", "std", "17", "full.plugin"}, false, false},
        {{"rt", "std", "17", "full.PLUGIN"}, false, true},
        {{"rt", "st/d", "17", "full"}, false, false},
        {{"rt", "std\n", "17", "full"}, false, false},
        // The name the launcher keeps is longer than a folder name can be.
        {{"rt", std::string(244, 'n'), "17", "full"}, false, true},
        {{"rt", std::string(245, 'n'), "17", "full"}, false, false},
        {{"rt", std::string(244, 'n'), "17", "full"}, true, true},
        {{"rt", std::string(500, 'n'), "17", "full"}, true, false},
        {{"rt", "std", "17", "full."}, true, false},
        {{"rt", "std", "17", "fu:ll"}, true, false},
        {{"rt", "std", "17", "fu:ll"}, false, true},
    };
    for (const Case& c : cases) {
        std::string name = runtimeFolderName(c.parts);
        std::string problem =
            refusal([&](std::string* error) { return checkRuntimeFolderParts(c.parts, c.windows, error); });
        EXPECT_EQ(problem.empty(), c.accepted) << name << ": " << problem;
        if (problem.empty()) {
            EXPECT_TRUE(matchesRuntimeName(name, c.parts.runtimeName)) << name;
            EXPECT_EQ(folderVersion(name), std::stol(c.parts.version)) << name;
        }
    }
}

TEST(RuntimeFolderParts, TheDefaultNamesSayHowTheRuntimeWasMade) {
    // The name the bundle writes to the override file when none is given;
    // the launcher's selection takes the folder for it, and the launcher's
    // own empty default does not.
    for (bool linked : {false, true}) {
        const RuntimeFolderParts parts{"rt", kDefaultRuntimeName, "17", defaultRuntimeRest(linked)};
        const std::string name = runtimeFolderName(parts);
        EXPECT_EQ(name, linked ? "rt-std-17-linked" : "rt-std-17-full");
        EXPECT_EQ(refusal([&](std::string* error) { return checkRuntimeFolderParts(parts, true, error); }), "");
        EXPECT_TRUE(matchesRuntimeName(name, "std")) << name;
        EXPECT_FALSE(matchesRuntimeName(name, "")) << name;
        EXPECT_EQ(folderVersion(name), 17) << name;
    }
}

TEST(VersionFromRelease, ReadsTheMajorVersion) {
    struct Case {
        const char* text;
        const char* version;  // nullptr: none
    };
    const Case cases[] = {
        {"IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\nOS_NAME=\"Linux\"\n", "17"},
        {"JAVA_VERSION=\"1.8.0_392\"", "8"},
        {"JAVA_VERSION=21", "21"},
        {"JAVA_VERSION=\"\"", nullptr},
        {"JAVA_RUNTIME_VERSION=\"17\"", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string version;
        bool found = versionFromRelease(c.text, &version);
        EXPECT_EQ(found, c.version != nullptr) << c.text;
        if (found && c.version != nullptr) {
            EXPECT_EQ(version, c.version) << c.text;
        }
    }
}

TEST(VersionFromRelease, ListsTheModules) {
    EXPECT_EQ(
        modulesFromRelease("JAVA_VERSION=\"17\"\nMODULES=\"java.base java.logging  jdk.unsupported\"\nOS_NAME=x\n"),
        (std::vector<std::string>{"java.base", "java.logging", "jdk.unsupported"}));
    EXPECT_EQ(modulesFromRelease("MODULES=java.base\r\n"), std::vector<std::string>{"java.base"});
    EXPECT_EQ(modulesFromRelease("MODULES=\"\"\n"), std::vector<std::string>());
    EXPECT_EQ(modulesFromRelease("JAVA_VERSION=\"17\"\nXMODULES=\"java.base\"\n"), std::vector<std::string>());
}

TEST(NativeLibraries, TheirNamesForEachSystem) {
    struct Case {
        const char* name;
        bool linux;
        bool windows;
    };
    const Case cases[] = {
        {"libglass.so", true, false},    {"libz.so.1", true, false}, {"libz.so.1.2.13", true, false},
        {"libz.so.txt", false, false},   {".so", false, false},      {"libglass.sox", false, false},
        {"glass.dll", false, true},      {"GLASS.DLL", false, true}, {".dll", false, false},
        {"glass.dll.bak", false, false}, {"readme", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNativeLibraryName(c.name, false), c.linux) << c.name;
        EXPECT_EQ(isNativeLibraryName(c.name, true), c.windows) << c.name;
    }
    EXPECT_EQ(nativeLibraryPathOption("rt-std-17-linked", false), "-Djava.library.path=<APPDIR>/rt-std-17-linked/lib");
    EXPECT_EQ(nativeLibraryPathOption("rt-std-17-full", true), "-Djava.library.path=<APPDIR>\\rt-std-17-full\\bin");
}

BundleRequest request(bool windows) {
    BundleRequest r;
    r.windows = windows;
    r.launcherFolder = "launch";
    r.launcherName = windows ? "Demo.exe" : "demo";
    r.runtime = {"rt", "std", "17", "full"};
    r.writeOverride = true;
    r.jarNames = {"app.jar", "util.jar"};
    r.jvmOptions = {"-Xmx64m"};
    r.mainClass = "demo.Main";
    return r;
}

TEST(PlanBundle, LaysOutTheMasterFolder) {
    BundleLayout layout;
    ASSERT_EQ(bundleRefusal(request(false), &layout), "");
    EXPECT_EQ(layout.launcherPath, "launch/demo");
    EXPECT_EQ(layout.runtimeFolder, "rt-std-17-full");
    EXPECT_EQ(layout.overridePath, "BrindleApps/JreNameOverride");
    EXPECT_EQ(layout.classPath, (std::vector<std::string>{"app/app.jar", "app/util.jar"}));
    BundleRequest noName = request(true);
    noName.writeOverride = false;
    noName.runtime.runtimeName = "";
    ASSERT_EQ(bundleRefusal(noName, &layout), "");
    EXPECT_EQ(layout.overridePath, "");
    EXPECT_EQ(layout.runtimeFolder, "rt--17-full");
}

TEST(PlanBundle, RefusesLayoutsTheLauncherWouldMisread) {
    struct Case {
        const char* why;
        void (*change)(BundleRequest&);
    };
    const Case cases[] = {
        {"launcher in a bin folder", [](BundleRequest& r) { r.launcherFolder = "bin"; }},
        {"launcher folder like a runtime folder", [](BundleRequest& r) { r.launcherFolder = "x-std-99-y"; }},
        {"launcher folder is the jar folder", [](BundleRequest& r) { r.launcherFolder = "APP"; }},
        {"launcher folder is the settings folder", [](BundleRequest& r) { r.launcherFolder = "BrindleApps"; }},
        {"Windows launcher without .exe", [](BundleRequest& r) { r.launcherName = "Demo"; }},
        {"Windows launcher named only .exe", [](BundleRequest& r) { r.launcherName = ".exe"; }},
        {"jar names collide",
         [](BundleRequest& r) {
             r.jarNames = {"a.jar", "A.JAR"};
         }},
        {"jar name with ;", [](BundleRequest& r) { r.jarNames = {"a;b.jar"}; }},
        {"JVM option without dash", [](BundleRequest& r) { r.jvmOptions = {"Xmx64m"}; }},
        {"class path as JVM option", [](BundleRequest& r) { r.jvmOptions = {"-cp"}; }},
        {"main class is an option", [](BundleRequest& r) { r.mainClass = "-jar"; }},
        {"empty main class", [](BundleRequest& r) { r.mainClass = ""; }},
        {"line break in a JVM option", [](BundleRequest& r) { r.jvmOptions = {"-Dx=a\nb"}; }},
        {"carriage return in a JVM option", [](BundleRequest& r) { r.jvmOptions = {"-Dx=a\r"}; }},
        {"line break in the main class", [](BundleRequest& r) { r.mainClass = "demo.Main\n"; }},
        {"launcher name beyond ASCII, which run.bat names",
         [](BundleRequest& r) { r.launcherName = "D\xC3\xA9mo.exe"; }},
        {"launcher folder beyond ASCII", [](BundleRequest& r) { r.launcherFolder = "\xD0\x94"; }},
        {"runtime name with dash", [](BundleRequest& r) { r.runtime.runtimeName = "a-b"; }},
    };
    for (const Case& c : cases) {
        BundleRequest r = request(true);
        c.change(r);
        BundleLayout layout;
        EXPECT_NE(bundleRefusal(r, &layout), "") << c.why;
    }
    BundleRequest linuxColon = request(false);
    linuxColon.jarNames = {"a:b.jar"};
    BundleLayout layout;
    EXPECT_NE(bundleRefusal(linuxColon, &layout), "");
}

TEST(StartScript, OneCommandThatNamesOnlyTheLauncher) {
    StartScriptPlan plan;
    plan.launcher = "launch/it's";
    plan.jvmOptions = {"-Dx=a b", "-Dy=$HOME'\"`"};
    plan.classPath = {"app/a.jar", "app/b c.jar"};
    plan.mainClass = "demo.Main";
    EXPECT_EQ(startScriptText(plan), "#!/bin/sh\nexec \"$(dirname -- \"$0\")\"'/launch/it'\\''s' \"$@\"\n");
    plan.windows = true;
    plan.launcher = "launch/100%.exe";
    EXPECT_EQ(startScriptText(plan), "@\"%~dp0launch\\100%%.exe\" %*\r\n");
}

TEST(StartScript, TheStartFileHoldsEachArgumentAsItIs) {
    StartScriptPlan plan;
    plan.launcher = "launch/demo";
    plan.jvmOptions = {"-Dx=a b \"q\" %PATH% $HOME", "-Dmaven.home=<APPDIR>", "-Dname=\xD0\x94\xE6\x97\xA5"};
    plan.classPath = {"app/a.jar", "app/b c.jar"};
    plan.mainClass = "demo.Main";
    const std::string options = "-Dx=a b \"q\" %PATH% $HOME\n-Dmaven.home=<APPDIR>\n-Dname=\xD0\x94\xE6\x97\xA5\n";
    // Each launcher's own class-path separator: Linux's java reads ":".
    EXPECT_EQ(startArgumentsText(plan), options + "-cp\napp/a.jar:app/b c.jar\ndemo.Main\n");
    plan.windows = true;
    EXPECT_EQ(startArgumentsText(plan), options + "-cp\napp\\a.jar;app\\b c.jar\ndemo.Main\n");
    std::string error;
    EXPECT_TRUE(checkStartScriptPlan(plan, &error)) << error;
    // Read back as the tool reads an argument file, the same arguments.
    std::vector<std::string> expected = plan.jvmOptions;
    expected.insert(expected.end(), {"-cp", "app\\a.jar;app\\b c.jar", "demo.Main"});
    EXPECT_EQ(argumentFileLines(startArgumentsText(plan)), expected);
}

TEST(StartScript, ALauncherBeyondAsciiIsRefusedWithAPointerToTheStartFile) {
    StartScriptPlan plan;
    plan.windows = true;
    plan.launcher = "launch/\xE6\x97\xA5.exe";
    plan.mainClass = "demo.Main";
    std::string error;
    EXPECT_FALSE(checkStartScriptPlan(plan, &error));
    EXPECT_NE(error.find("BrindleApps/StartArguments"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    plan.windows = false;
    EXPECT_TRUE(checkStartScriptPlan(plan, &error)) << error;
}

}  // namespace

namespace {

TEST(ParseModuleList, NamesSeparatedByCommas) {
    struct Case {
        const char* text;
        std::vector<std::string> modules;  // empty: refused
    };
    const Case cases[] = {
        {"java.base", {"java.base"}},
        {" java.base ,java.sql\n", {"java.base", "java.sql"}},
        {"jdk.unsupported,my_app.v2,$x", {"jdk.unsupported", "my_app.v2", "$x"}},
        {"", {}},
        {" \n", {}},
        {"java.base,", {}},
        {"java..base", {}},
        {".java", {}},
        {"java base", {}},
        {"java.base;java.sql", {}},
        {"--add-modules", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> modules;
        std::string error;
        const bool parsed = parseModuleList(c.text, &modules, &error);
        EXPECT_EQ(parsed, !c.modules.empty()) << c.text << ": " << error;
        if (parsed) {
            EXPECT_EQ(modules, c.modules) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST(JlinkArguments, ModulesOnceAndTheWindowsRuntimesModulePath) {
    JlinkPlan plan;
    plan.jlink = "/jdk/bin/jlink";
    plan.modules = {"java.base", "java.sql", "java.base"};
    EXPECT_EQ(jlinkArguments(plan, "/out/rt--17-full"),
              (std::vector<std::string>{"/jdk/bin/jlink", "--add-modules", "java.base,java.sql", "--strip-debug",
                                        "--no-header-files", "--no-man-pages", "--output", "/out/rt--17-full"}));
    plan.modulePath = "/win/jdk/jmods";
    const std::vector<std::string> args = jlinkArguments(plan, "o");
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[1], "--module-path");
    EXPECT_EQ(args[2], "/win/jdk/jmods");
}

// jlink writes a class data archive by running the new runtime's java: only
// for a Linux runtime, which this machine runs, and only from 17 on.
TEST(JlinkArguments, AClassDataArchiveOnlyForARuntimeThatRunsHere) {
    namespace fs = std::filesystem;
    const fs::path jdk = fs::temp_directory_path() / ("jlink-plan-test-" + std::to_string(std::random_device()()));
    fs::create_directories(jdk / "bin");
    fs::create_directories(jdk / "jmods");
    std::ofstream(jdk / "bin" / "jlink").put('x');
    struct Case {
        bool windows;
        const char* version;
        bool archive;
    };
    for (const Case& c :
         {Case{false, "17", true}, Case{false, "21", true}, Case{false, "11", false}, Case{true, "17", false}}) {
        JlinkPlan plan;
        std::string error;
        ASSERT_TRUE(planJlink(jdk, c.windows, c.version, nullptr, &plan, &error)) << error;
        EXPECT_EQ(plan.classDataArchive, c.archive) << c.windows << " " << c.version;
        plan.modules = {"java.base"};
        const std::vector<std::string> args = jlinkArguments(plan, "out");
        const auto flag = std::find(args.begin(), args.end(), "--generate-cds-archive");
        EXPECT_EQ(flag != args.end(), c.archive) << c.windows << " " << c.version;
        ASSERT_GE(args.size(), 2u);
        EXPECT_EQ(args[args.size() - 2], "--output");
    }
    fs::remove_all(jdk);
}

TEST(VmLibraryMachine, TheLauncherLoadsOnlyALibraryForItsOwnProcessor) {
    const uint16_t dll = 0x2102;  // IMAGE_FILE_DLL | 32BIT_MACHINE | EXECUTABLE_IMAGE
    const std::string path = "bin/server/jvm.dll";
    struct Case {
        const char* what;
        uint16_t launcher;
        Bytes library;
        std::string problem;
    };
    const Case cases[] = {
        {"32-bit pair", kMachineI386, fixture::peImage(kMachineI386, dll), ""},
        {"64-bit pair", kMachineAmd64, fixture::peImage(kMachineAmd64, dll), ""},
        {"32-bit runtime, 64-bit launcher", kMachineAmd64, fixture::peImage(kMachineI386, dll),
         "the runtime's bin/server/jvm.dll is a 32-bit (x86) library: the 64-bit Windows launcher needs a Windows x64 "
         "Java runtime"},
        {"64-bit runtime, 32-bit launcher", kMachineI386, fixture::peImage(kMachineAmd64, dll),
         "the runtime's bin/server/jvm.dll is a 64-bit (x64) library: the 32-bit Windows launcher needs a Windows x86 "
         "Java runtime"},
        {"ARM64 runtime, 64-bit launcher", kMachineAmd64, fixture::peImage(kMachineArm64, dll),
         "the runtime's bin/server/jvm.dll is a 64-bit (ARM64) library: the 64-bit Windows launcher needs a Windows "
         "x64 Java runtime"},
        // What the check cannot judge is left to the launcher's own report when it loads the library.
        {"library for an unnamed machine", kMachineAmd64, fixture::peImage(0x0200, dll), ""},
        {"not a PE image", kMachineAmd64, Bytes{'P', 'K', 3, 4}, ""},
        {"empty file", kMachineI386, Bytes{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            refusal([&](std::string* error) { return checkVmLibraryMachine(c.launcher, path, c.library, error); }),
            c.problem)
            << c.what;
    }
}

TEST(VmLibraryMachine, ARuntimeOfTheOtherSystemIsNamedWithWhatTheLauncherNeeds) {
    EXPECT_EQ(
        foreignRuntimeReason("/jdk", true, kMachineAmd64, "lib/server/libjvm.so"),
        "/jdk is a Linux runtime (it holds lib/server/libjvm.so): the 64-bit Windows launcher needs a Windows x64 "
        "Java runtime; give a vendor's Windows JDK of the same version (whole, or its jmods linked by this "
        "machine's jlink with --jlink; docs/tailpack.md)");
    EXPECT_EQ(foreignRuntimeReason("/w", false, 0, "bin/client/jvm.dll"),
              "/w is a Windows runtime (it holds bin/client/jvm.dll): the Linux launcher needs a Linux Java runtime; "
              "give a Linux JDK, such as Debian's openjdk-17-jdk-headless");
    EXPECT_EQ(runtimeNeed(true, kMachineI386), "the 32-bit Windows launcher needs a Windows x86 Java runtime");
}

}  // namespace
