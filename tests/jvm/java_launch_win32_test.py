"""The Java launch of launcher.exe under Wine, one case table on two VMs: the
test VM (tests/testvm), which shows what it receives and plays the main class
its name describes, and a real HotSpot through the bridge (tests/hotspot-bridge),
which runs the application's Java code. Each VM's class says how its runs
show a case's facts; the expectations are the table's."""

import os
import re
import shutil
import signal
import tempfile
import unittest
from collections import namedtuple
from pathlib import Path

from harness import Fixture, tail_bytes, to_windows_path, win32_build, windows_build
from hotspot_runtime import has_own_variant, make_runtime_folder, run_wine_to_files
import x_display
from java_fixtures import (JAVAFX_APPLICATION, MAIN_FORMS, compile_application, compile_jars, find_jdk25,
                           javafx_jars, javafx_natives_present)
from jvm_cases import END_LINES, MAIN_FORM_CASES, launcher_lines

LAUNCHER = win32_build() / "launcher.exe"
TEST_VM = win32_build() / "testvm" / "jvm.dll"
SPAWN = win32_build() / "spawn.exe"

CLASS_PATH = ["jars\\app.jar", "jars\\lib.jar"]

Case = namedtuple("Case", "name main args options class_path env code properties environment warned",
                  defaults=((), (), CLASS_PATH, None, 0, None, None, ()))

NON_ASCII = "r\u00e9sum\u00e9\u20ac.txt"  # within code page 1252

CASES = [
    Case("arguments", "app.Report", args=["one", "two words", "", NON_ASCII]),
    Case("options", "app.Report", options=["-Dx=from the command line", "-Dy=caf\u00e9", "-Xss2m"],
         properties={"x": "from the command line", "y": "caf\u00e9"}),
    Case("class path with relative entries", "app.Report",
         class_path=["jars\\app.jar", ".\\jars\\..\\jars\\lib.jar"]),
    Case("environment options", "app.Report", env={"_JAVA_OPTIONS": "-Dinjected=1", "JAVA_TOOL_OPTIONS": "-Dtool=1"},
         properties={"injected": None, "tool": None},
         environment={"_JAVA_OPTIONS": None, "JAVA_TOOL_OPTIONS": None}),
    # Options of the java command, not of the VM: each is named before the VM
    # is created, passed all the same, and the VM passes over them.
    Case("options the VM does not take", "app.Report", options=["-jar", "-Dx=kept", "-showversion"],
         properties={"x": "kept"}, warned=(0, 2)),
    Case("System.exit from main", "app.Exit42", code=42),
    Case("System.exit from a second thread", "app.Exit43FromThread", code=43),
    # An uncaught exception fails the run, as with the java command.
    Case("uncaught exception", "app.Throws", code=1),
    Case("missing class", "app.Missing", code=1),
    Case("missing main", "app.NoMain", code=1),
    Case("non-daemon thread outlives main", "app.Lingers"),
    # main's thread leaves the VM before the VM's end, as with the java command.
    Case("a thread joins main", "app.JoinsMain"),
    Case("a shutdown hook waits for main", "app.GracefulHook"),
    Case("uncaught exception to the default handler", "app.ThrowsToHandler", code=1),
    Case("class that does not load", "app.Unloadable", code=1),
]


def ending(case):
    """How the launch ends: what main did, or which step failed."""
    return {"app.Exit42": "exits", "app.Exit43FromThread": "exits", "app.Throws": "throws",
            "app.ThrowsToHandler": "throws", "app.Missing": "missing", "app.Unloadable": "missing",
            "app.NoMain": "no main"}.get(case.main, "returns")


LAST_LINES = {
    "returns": END_LINES,
    "throws": END_LINES,
    "exits": ["[Utils] Closing logging file."],
    "missing": ["[JNILauncher] Searching for clazz failed!"],
    "no main": ["[JNILauncher] Searching for main method failed!"],
}


def utf8(line):
    """A line of the VM's UTF-8 output, which the harness decoded as Latin-1."""
    return line.encode("latin-1").decode("utf-8")


def from_test_vm(shown):
    """A string as the test VM shows it: ASCII as it is, anything else as its
    UTF-16 code units in angle brackets ("<U+0072 U+00E9>")."""
    if not (shown.startswith("<U+") and shown.endswith(">")):
        return shown
    data = b"".join(int(unit[2:], 16).to_bytes(2, "little") for unit in shown[1:-1].split(" "))
    return data.decode("utf-16-le", "surrogatepass")


class JavaLaunchCases:
    """The table's checks; mixed in before Fixture by each VM's class."""

    def runtime(self, variants=("server",)):
        """A runtime folder "rt" with the launcher in its bin folder; returns the launcher."""
        raise NotImplementedError

    def launch(self, exe, case):
        work = self.mkdir("work/jars")
        for jar in ("app.jar", "lib.jar"):
            shutil.copyfile(self.jars / jar, work / jar)
        args = list(case.options)
        if case.class_path:
            args += ["-cp", ";".join(case.class_path)]
        args += [case.main, *case.args]
        return run_wine_to_files(exe, args, cwd=self.dir / "work", env=case.env)

    def test_cases(self):
        for case in CASES:
            with self.subTest(case.name):
                self.dir = Path(tempfile.mkdtemp(prefix="launcher-it-", dir=self.base))
                result = self.launch(self.runtime(), case)
                self.assertEqual(result.code, case.code, result)
                how = ending(case)
                lines = launcher_lines(result.stdout)
                self.assertEqual(lines[-len(LAST_LINES[how]):], LAST_LINES[how], result)
                # The launcher logs the command line's own bytes, in the
                # ANSI code page (1252 under Wine's default locale).
                for i, arg in enumerate(case.args):
                    self.assertIn(f"[JNILauncher] Set argument {i} to {arg.encode('cp1252').decode('latin-1')}",
                                  lines)
                if case.main == "app.Report":
                    self.assertEqual(self.main_arguments(result), list(case.args), result)
                    self.assert_class_path(result, case.class_path)
                warnings = [line for line in lines if line.startswith("[JNILaunch] [WARNING] JVM option ")]
                self.assertEqual(warnings, [f"[JNILaunch] [WARNING] JVM option {i} ({case.options[i]}) is not a form "
                                            "the VM accepts; the VM may ignore it or fail to start"
                                            for i in case.warned])
                if warnings:
                    self.assertLess(lines.index(warnings[-1]), lines.index("[JNILaunch] Creating VM..."))
                for name, value in (case.properties or {}).items():
                    self.assertEqual(self.vm_property(result, name), value, result)
                for name, value in (case.environment or {}).items():
                    self.assertEqual(self.vm_environment(result, name), value, result)
                self.assert_ending(case, how, result)
                self.assert_clean(result)

    def test_start_file_leaves_the_whole_command_line_to_main(self):
        """The start file names the main class: what the user types after the
        launcher, a class-path option included, is the application's."""
        exe = self.runtime()
        work = self.mkdir("work/jars")
        for jar in ("app.jar", "lib.jar"):
            shutil.copyfile(self.jars / jar, work / jar)
        start = ["-cp", "work\\jars\\app.jar;work\\jars\\lib.jar", "app.Report"]
        self.write("BrindleApps/StartArguments", "\r\n".join(start).encode())
        result = run_wine_to_files(exe, ["one", "-cp", "X"], cwd=self.dir / "work")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.main_arguments(result), ["one", "-cp", "X"], result)
        class_path = self.vm_property(result, "java.class.path")
        # Windows paths for the test VM, Unix paths for HotSpot through the bridge.
        entries = class_path.split(";") if "\\" in class_path else class_path.split(":")
        self.assertEqual([Path(entry.replace("\\", "/")).name for entry in entries], ["app.jar", "lib.jar"], result)
        self.assert_clean(result)

    def test_runtime_variants(self):
        for variant in ("server", "client"):
            with self.subTest(variant):
                self.dir = Path(tempfile.mkdtemp(prefix="launcher-it-", dir=self.base))
                result = self.launch(self.runtime((variant,)), Case(variant, "app.Report", args=["x"]))
                self.assertEqual(result.code, 0, result)
                dll = to_windows_path(self.dir / "rt" / "bin" / variant / "jvm.dll")
                self.assertIn(f"[Extractor] Successfully loaded DLL ({dll}). JVM looks good.", result.lines)
                self.assertEqual(self.main_arguments(result), ["x"])
                self.assert_variant(result, variant)
                self.assert_clean(result)

    @classmethod
    def setUpClass(cls):
        cls.jars = Path(tempfile.mkdtemp(prefix="launcher-java-"))
        cls.make_jars(cls.jars)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.jars, True)

    @classmethod
    def make_jars(cls, folder):
        for jar in ("app.jar", "lib.jar"):
            (folder / jar).write_bytes(b"")

    def setUp(self):
        super().setUp()
        self.base = self.dir


class TestVmJavaLaunch(JavaLaunchCases, Fixture):
    """The test VM: the facts are the lines it prints about what it receives."""

    def runtime(self, variants=("server",)):
        for variant in variants:
            shutil.copyfile(TEST_VM, self.mkdir(f"rt/bin/{variant}") / "jvm.dll")
        return self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo", "1.0"]))

    @staticmethod
    def vm_lines(result):
        return [line for line in result.lines if line.startswith("[TestVM] ")]

    def main_arguments(self, result):
        prefix = "[TestVM] main argument "
        return [from_test_vm(line.split(" = ", 1)[1]) for line in self.vm_lines(result) if line.startswith(prefix)]

    def options(self, result):
        """The option strings JNI_CreateJavaVM received, as a Windows VM reads them (code page 1252)."""
        found = []
        for line in self.vm_lines(result):
            if line.startswith("[TestVM] option ") and line.endswith(" (extraInfo null)"):
                text = line.split(" = ", 1)[1][:-len(" (extraInfo null)")]
                found.append(text.encode("latin-1").decode("cp1252"))
        return found

    def vm_property(self, result, name):
        values = [o.split("=", 1)[1] for o in self.options(result) if o.startswith(f"-D{name}=")]
        return values[-1] if values else None

    def vm_environment(self, result, name):
        """The variable as the VM sees it: in the process block, and through
        getenv of the C runtimes that were in the process before the launcher
        removed it there (the launcher's own, which is the test VM's, and the
        universal one), which must all agree."""
        values = {}
        for source in ("environment", "C runtime getenv", "ucrtbase getenv"):
            for line in self.vm_lines(result):
                if line == f"[TestVM] {source} {name} is unset":
                    values[source] = None
                elif line.startswith(f"[TestVM] {source} {name} = "):
                    values[source] = line.split(" = ", 1)[1]
            if source not in values:
                self.fail(f"the test VM did not report {name} through {source}: {self.vm_lines(result)}")
        self.assertEqual(len(set(values.values())), 1, values)
        return values["environment"]

    def assert_class_path(self, result, class_path):
        self.assertEqual(self.vm_property(result, "java.class.path"), ";".join(class_path))

    def assert_ending(self, case, how, result):
        vm = self.vm_lines(result)
        described = [line for line in vm if line.startswith("[TestVM] ExceptionDescribe")]
        if how == "no main":
            self.assertEqual(described, ["[TestVM] ExceptionDescribe: java.lang.NoSuchMethodError: main"])
        else:
            self.assertEqual(described, [])
        if how == "exits":
            self.assertEqual(vm[-1], f"[TestVM] System.exit({case.code})")
        # main ran to its end, normally or with an exception: its thread
        # leaves the VM, which hands an exception to the thread's handler,
        # and the VM is destroyed.
        ran = how in ("returns", "throws")
        handed = ("[TestVM] DetachCurrentThread: the uncaught-exception handler of thread main gets "
                  "java.lang.IllegalStateException from the test VM")
        detached = [line for line in vm if line.startswith("[TestVM] DetachCurrentThread")]
        self.assertEqual(detached, [handed if how == "throws" else "[TestVM] DetachCurrentThread"] if ran else [])
        self.assertEqual(vm[-1] == "[TestVM] DestroyJavaVM", ran)
        if how == "missing":
            # The reason is read for the message box; the log keeps its line.
            self.assertIn("[TestVM] toString of the exception", vm)
            self.assertIn("[TestVM] ReleaseStringUTFChars", vm)

    def assert_variant(self, result, variant):
        self.assertIn("[TestVM] created", result.lines)

    def assert_clean(self, result):
        self.assertFalse([line for line in self.vm_lines(result) if "TRAP" in line or "WRONG" in line], result)


class HotSpotJavaLaunch(JavaLaunchCases, Fixture):
    """HotSpot through the bridge: the facts are what the Java code prints."""

    @classmethod
    def make_jars(cls, folder):
        compile_application(folder)

    def runtime(self, variants=("server",)):
        make_runtime_folder(self.dir / "rt", variants)
        return self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo", "1.0"]))

    @staticmethod
    def app_lines(result):
        return [utf8(line) for line in result.lines if line.startswith("app: ")]

    def printed(self, result, prefix):
        values = [line[len(prefix):] for line in self.app_lines(result) if line.startswith(prefix)]
        self.assertEqual(len(values), 1, result)
        return None if values[0] == "null" else values[0]

    def main_arguments(self, result):
        count = int(self.printed(result, "app: argument count = "))
        return [self.printed(result, f"app: argument {i} = ") for i in range(count)]

    def vm_property(self, result, name):
        return self.printed(result, f"app: property {name} = ")

    def vm_environment(self, result, name):
        return self.printed(result, f"app: environment {name} = ")

    def assert_class_path(self, result, class_path):
        # Each entry as a Unix path, resolved against the Windows current directory.
        work = (self.dir / "work").resolve()
        expected = [os.path.normpath(work / entry.replace("\\", "/")) for entry in class_path]
        self.assertEqual(self.vm_property(result, "java.class.path"), ":".join(expected))
        self.assertIn("app: helper from the second jar", self.app_lines(result))

    def assert_ending(self, case, how, result):
        app = self.app_lines(result)
        stderr = result.stderr.decode("utf-8", "replace")
        if case.main == "app.Throws":
            self.assertIn('Exception in thread "main" java.lang.IllegalStateException: thrown by the fixture', stderr)
            self.assertIn("\tat app.Throws.main(Throws.java:", stderr)
            self.assertLess(result.lines.index("app: about to throw"), result.lines.index("[JNILauncher] Run complete."))
            # Printed by the thread's handler, which the detach calls.
            self.assertLess(result.lines.index("[JNILauncher] Run complete."),
                            result.lines.index("[JNILauncher] Destroying runtime."))
        elif case.main == "app.ThrowsToHandler":
            self.assertEqual(app, ["app: handler got java.lang.IllegalStateException: thrown to the handler on "
                                   "thread main"])
            self.assertNotIn("Exception in thread", stderr)
        elif case.main in ("app.JoinsMain", "app.GracefulHook"):
            seen = "joiner" if case.main == "app.JoinsMain" else "hook"
            self.assertEqual(app, ["app: main returns", f"app: {seen} saw main TERMINATED"])
        elif how == "no main":
            self.assertIn("java.lang.NoSuchMethodError", stderr)
        elif how == "exits":
            self.assertEqual(app[-1], f"app: exiting with {case.code}" +
                             (" from a second thread" if case.main == "app.Exit43FromThread" else ""))
        elif how == "missing":
            self.assertEqual(app, [])
        if case.main == "app.Lingers":
            # DestroyJavaVM waits for the worker: its line comes before the last one.
            lines = result.lines
            self.assertLess(lines.index("app: main returns"), lines.index("[JNILauncher] Run complete."))
            self.assertLess(lines.index("[JNILauncher] Destroying runtime."), lines.index("app: worker finished"))
            self.assertLess(lines.index("app: worker finished"), lines.index("[JNILauncher] Done!"))

    def test_start_file_from_folders_outside_the_code_page(self):
        """An application in a Cyrillic and in a CJK master folder, started
        from another folder with only its own argument: the start file's
        class path and token reach HotSpot by short paths, which the VM
        resolves; user.dir stays the caller's folder."""
        argument = "\u0414\u043c\u0438\u0442\u0440\u0438\u0439 \u65e5\u672c a\U0001F600b"
        for folder in ("\u0414\u043c\u0438\u0442\u0440\u0438\u0439", "\u65e5\u672c\u8a9e"):
            with self.subTest(folder):
                tool = self.mkdir(f"{folder}/Tool")
                make_runtime_folder(tool / "rt-std-17-full")
                self.write(f"{folder}/Tool/BrindleApps/JreNameOverride", b"std")
                self.mkdir(f"{folder}/Tool/jars")
                for jar in ("app.jar", "lib.jar"):
                    shutil.copyfile(self.jars / jar, tool / "jars" / jar)
                start = ["-Dx=<APPDIR>\\conf", "-cp", "jars\\app.jar;<APPDIR>\\jars\\lib.jar", "app.Report"]
                self.write(f"{folder}/Tool/BrindleApps/StartArguments", "\r\n".join(start).encode("utf-8"))
                exe = self.place_launcher(LAUNCHER, f"{folder}/Tool/launch/run.exe", tail_bytes(["Demo", "1.0"]))
                caller = self.mkdir(f"caller-{len(folder)}")
                result = run_wine_to_files(exe, [argument], cwd=caller)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(self.main_arguments(result), [argument], result)
                real = tool.resolve()
                master = to_windows_path(tool).encode("cp1252", "replace").decode("latin-1")
                short = [line.split(" is ")[-1] for line in result.lines
                         if line.startswith(f"[Utils] Short path of {master} is ")]
                self.assertEqual(len(short), 1, result)
                self.assertTrue(short[0].isascii(), short)
                # The VM is given the short form; the bridge hands Java on Linux its Unix path.
                self.assertTrue([line for line in result.lines
                                 if line.startswith("[JNILaunch] JNI Option ") and line.endswith(
                                     f"=-Dx={short[0]}\\conf")], result)
                self.assertEqual(self.vm_property(result, "x"), str(real / "conf"))
                self.assertEqual(os.path.realpath(self.vm_property(result, "java.class.path").split(":")[0]),
                                 str(real / "jars" / "app.jar"))
                self.assertIn("app: helper from the second jar", self.app_lines(result))
                self.assertEqual(os.path.realpath(self.vm_property(result, "user.dir")), str(caller.resolve()))
                self.assert_clean(result)

    def test_main_forms_of_java_25(self):
        """On a 64-bit JDK 25 (the 32-bit port ended before it): an instance
        main, a static main without arguments and a compact source file's
        class run as they do with java."""
        jdk25 = find_jdk25()
        if windows_build().bits != 64 or jdk25 is None:
            self.skipTest("no 64-bit JDK 25 for this launcher on this machine")
        classes = compile_jars(MAIN_FORMS, self.dir / "forms", {}, jdk=jdk25, release="25")
        make_runtime_folder(self.dir / "rt", runtime=jdk25)
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo", "1.0"]))
        for main_class, args, line in MAIN_FORM_CASES:
            with self.subTest(main_class):
                result = run_wine_to_files(exe, ["-cp", to_windows_path(classes), main_class, *args], cwd=self.dir)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(self.app_lines(result), [line], result)
                self.assertEqual(launcher_lines(result.stdout)[-3:], END_LINES)
                self.assert_clean(result)

    def test_javafx_application_without_main(self):
        """A JavaFX Application subclass without main, on a virtual display:
        launched through Application.launch with the arguments."""
        jars = javafx_jars()
        if not jars or not javafx_natives_present(windows_build().bits) or not x_display.available():
            self.skipTest("no JavaFX of this width or no virtual display on this machine")
        compile_jars(JAVAFX_APPLICATION, self.dir / "fx", {"fx.jar": "fx"}, class_path=jars)
        display = x_display.Display()
        self.addCleanup(display.close)
        # The bridge's VM is Linux's: the module path is its Unix path.
        args = [f"--module-path={jars[0].parent}", "--add-modules=javafx.graphics",
                "-cp", to_windows_path(self.dir / "fx" / "fx.jar"), "fx.Window", "one", "two"]
        # Started by a Windows program, whose exit code is the one Windows records: JavaFX's Linux
        # threads, unknown to Wine, can hold the Unix process past its last Windows thread, and Wine
        # then kills it (exit -9 to a Unix parent) after the launcher has ended with its code.
        exe = self.runtime()
        command_line = " ".join(['"' + to_windows_path(exe) + '"', *args])
        result = run_wine_to_files(SPAWN, ["run", to_windows_path(exe), command_line], cwd=self.dir,
                                   env={"DISPLAY": display.name})
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.app_lines(result), ["app: JavaFX started with [one, two]"], result)
        self.assertEqual(launcher_lines(result.stdout)[-3:], END_LINES)

    def assert_variant(self, result, variant):
        # "OpenJDK Client VM", "OpenJDK 64-Bit Server VM": the launcher's width is the VM's.
        shown = variant if has_own_variant(variant) else "server"
        width = "64-Bit " if windows_build().bits == 64 else ""
        self.assertEqual(self.vm_property(result, "java.vm.name"), f"OpenJDK {width}{shown.capitalize()} VM")

    def assert_clean(self, result):
        # Neither an unbridged JNI slot nor a warning of the VM's (the
        # launcher's own warnings about options are the table's to check).
        output = b"\n".join(line for line in (result.stdout + b"\n" + result.stderr).split(b"\n")
                            if b"[JNILaunch] [WARNING] JVM option " not in line)
        self.assertNotIn(b"[HotSpotBridge]", output, result)
        self.assertNotIn(b"WARNING", output, result)
        self.assertNotIn(b"Picked up", output, result)

    def test_checked_jni_reports_nothing(self):
        # The VM's own output (the checks' reports, and the bridge's note that
        # it chained the SIGSEGV handler) goes to standard error, so that it
        # cannot land inside a line the application prints; assert_clean reads
        # both streams.
        case = Case("checked JNI", "app.Report", args=["one", "two"],
                    options=["-Xcheck:jni", "-XX:+DisplayVMOutputToStderr"])
        result = self.launch(self.runtime(), case)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.main_arguments(result), ["one", "two"])
        self.assert_clean(result)

    def test_fault_in_windows_code_after_creation_is_absorbed(self):
        # Windows code whose fault structured exception handling absorbs,
        # once HotSpot owns SIGSEGV: the bridge gives HotSpot's handler
        # Wine's signal stack, or the process dies of the fault.
        self.runtime()
        probe = win32_build() / "hotspot-bridge" / "fault_probe.exe"
        dll = to_windows_path(self.dir / "rt" / "bin" / "server" / "jvm.dll")
        result = run_wine_to_files(probe, [dll], cwd=self.dir)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.lines[-2:], ["VM created", "fault absorbed: bad pointer"])

    def test_fatal_error_of_the_vm_aborts_with_a_report(self):
        # HotSpot's fatal-error abort() must end the process, not hang in
        # Wine's SIGABRT handler.
        case = Case("fatal error", "app.Exhausts", options=["-Xmx16m", "-XX:+CrashOnOutOfMemoryError"])
        result = self.launch(self.runtime(), case)
        self.assertEqual(result.code, -signal.SIGABRT, result)
        self.assertIn(b"java.lang.OutOfMemoryError", result.stdout + result.stderr)
        self.assertEqual(len(list((self.dir / "work").glob("hs_err_pid*.log"))), 1, result)

    def test_runtime_folder_without_the_linux_vm(self):
        # The bridge in place and its home found, but no lib/server/libjvm.so beside it.
        exe = self.runtime()
        (self.dir / "rt" / "lib" / "server").rename(self.dir / "rt" / "lib" / "server-elsewhere")
        result = self.launch(exe, Case("no VM", "app.Report"))
        self.assertEqual(result.code, 1, result)
        self.assertEqual(launcher_lines(result.stdout)[-1], "[JNILauncher] Create Java VM Failed!")
        # The folder as Wine loaded the bridge from it, with the prefix's drive links resolved.
        folder = re.escape(str(self.dir.resolve()))
        self.assertRegex(result.stderr.decode("utf-8", "replace"),
                         rf"\[HotSpotBridge\] cannot load {folder}/rt/lib/server/libjvm\.so: ")

    def test_runtime_folder_without_its_boot_modules_ends_the_process_as_hotspot_does(self):
        # HotSpot on Windows takes its home from its own module's path and
        # ends the process when lib\modules is not there.
        exe = self.runtime()
        (self.dir / "rt" / "lib").rename(self.dir / "rt" / "lib-elsewhere")
        result = self.launch(exe, Case("no home", "app.Report"))
        self.assertEqual(result.code, 1, result)
        self.assertEqual(launcher_lines(result.stdout)[-1], "[JNILaunch] Creating VM...")
        self.assertEqual(result.lines[-2:], ["Error occurred during initialization of VM",
                                             "Failed setting boot class path."])

    def test_heap_size_of_the_command_line_wins_over_the_bridges(self):
        result = self.launch(self.runtime(), Case("heap", "app.Report", options=["-Xmx448m"]))
        self.assertEqual(result.code, 0, result)
        self.assertGreater(int(self.printed(result, "app: max heap MiB = ")), 256, result)


if __name__ == "__main__":
    unittest.main()
