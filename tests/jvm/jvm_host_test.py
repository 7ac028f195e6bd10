"""The Linux launcher against the machine's own OpenJDK: the Java fixtures are
compiled with its javac at test time, and the launcher runs them in its own
process through JNI."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

import x_display
from harness import VM_SANITIZER_OPTIONS, Fixture, find_jdk, host_build, run_native, tail_bytes
from java_fixtures import (JAVAFX_APPLICATION, MAIN_FORMS, compile_application, compile_jars, find_jdk25,
                           javafx_jars)
from jvm_cases import END_LINES, MAIN_FORM_CASES, after, invocation_lines, launcher_lines, load_lines

LAUNCHER = host_build() / "launcher"


class LinuxJavaLaunch(Fixture):
    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        cls.build = Path(tempfile.mkdtemp(prefix="launcher-java-"))
        compile_application(cls.build)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build, True)

    def jdk_runtime(self, folder="jdk", jdk=None):
        """A runtime folder that is the JDK (the machine's, or `jdk`), with the
        launcher in its bin folder; the JDK's other entries are links to its own."""
        runtime = self.mkdir(folder)
        for entry in (jdk or self.jdk).iterdir():
            if entry.name != "bin":
                (runtime / entry.name).symlink_to(entry)
        return self.place_launcher(LAUNCHER, f"{folder}/bin/launcher", tail_bytes(["Demo", "1.0"]))

    def work(self):
        """The current directory of a launch, holding the jars as relative entries."""
        work = self.mkdir("work/jars")
        shutil.copyfile(self.build / "app.jar", work / "app.jar")
        shutil.copyfile(self.build / "lib.jar", work / "lib.jar")
        return self.dir / "work"

    def launch(self, exe, args, env=None):
        return run_native(exe, args, cwd=self.work(), env={**VM_SANITIZER_OPTIONS, **(env or {})})

    def java(self, args, jdk=None, env=None):
        """The java command of the same JDK, from the same folder: what the launch is compared with."""
        self.work()
        proc = subprocess.run([str((jdk or self.jdk) / "bin" / "java"), *args], cwd=self.dir / "work",
                              env={**os.environ, **(env or {})}, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
        return proc

    @staticmethod
    def app_lines(text: bytes):
        return [line for line in text.decode("utf-8", "replace").replace("\r", "").split("\n")
                if line.startswith("app: ")]

    def assert_as_java(self, result, args, jdk=None, env=None):
        """The same exit code, the same lines of the application and, past
        the launcher's own lines, the same standard error as java's."""
        java = self.java(args, jdk, env)
        self.assertEqual(result.code, java.returncode, (result, java.stderr))
        self.assertEqual(self.app_lines(result.stdout), self.app_lines(java.stdout), result)
        self.assertEqual(result.stderr.decode("utf-8", "replace"), java.stderr.decode("utf-8", "replace"))

    def test_main_thread_leaves_the_vm_before_it_ends_as_with_java(self):
        """main's thread is detached before the VM's end: a thread joining it
        and a shutdown hook waiting for it see it ended, and an exception
        from main reaches the default handler; each ends as java does."""
        cases = [
            ("app.JoinsMain", 0, ["app: main returns", "app: joiner saw main TERMINATED"]),
            ("app.GracefulHook", 0, ["app: main returns", "app: hook saw main TERMINATED"]),
            ("app.ThrowsToHandler", 1,
             ["app: handler got java.lang.IllegalStateException: thrown to the handler on thread main"]),
            ("app.Throws", 1, ["app: about to throw"]),
        ]
        exe = self.jdk_runtime()
        for main_class, code, app in cases:
            with self.subTest(main_class):
                result = self.launch(exe, ["-cp", "jars/app.jar", main_class])
                self.assertEqual(result.code, code, result)
                self.assertEqual(self.app_lines(result.stdout), app, result)
                self.assertEqual(launcher_lines(result.stdout)[-3:], END_LINES)
                self.assert_as_java(result, ["-cp", "jars/app.jar", main_class])

    def stopped_by_a_signal(self, command, env=None):
        """Runs a command until it says it serves, then sends it SIGTERM:
        its exit code and its application's lines."""
        proc = subprocess.Popen(command, cwd=self.work(), env={**os.environ, **(env or {})},
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(proc.kill)
        seen = b""
        for line in proc.stdout:
            seen += line
            if line.rstrip(b"\r\n") == b"app: serving":
                break
        proc.send_signal(signal.SIGTERM)
        rest, _ = proc.communicate(timeout=120)
        return proc.returncode, self.app_lines(seen + rest)

    def test_a_shutdown_hook_that_waits_for_main_after_a_signal_as_with_java(self):
        """SIGTERM: the hook stops main's loop and joins main's thread, which
        has left the VM once main returned, as it does under java."""
        args = ["-cp", "jars/app.jar", "app.ServesUntilStopped"]
        code, app = self.stopped_by_a_signal([str(self.jdk_runtime()), *args], VM_SANITIZER_OPTIONS)
        java_code, java_app = self.stopped_by_a_signal([str(self.jdk / "bin" / "java"), *args])
        self.assertEqual(app, ["app: serving", "app: main stopped", "app: hook saw main TERMINATED"])
        self.assertEqual((code, app), (java_code, java_app))
        self.assertEqual(code, 128 + signal.SIGTERM)

    def test_main_forms_of_java_25_as_with_java(self):
        jdk25 = find_jdk25()
        if jdk25 is None:
            self.skipTest("no JDK 25 on this machine")
        forms = Path(tempfile.mkdtemp(prefix="launcher-forms-", dir=self.dir))
        classes = compile_jars(MAIN_FORMS, forms, {}, jdk=jdk25, release="25")
        exe = self.jdk_runtime("jdk25", jdk25)
        for main_class, args, line in MAIN_FORM_CASES:
            with self.subTest(main_class):
                result = self.launch(exe, ["-cp", str(classes), main_class, *args])
                self.assertEqual(result.code, 0, result)
                self.assertEqual(self.app_lines(result.stdout), [line], result)
                self.assertEqual(launcher_lines(result.stdout)[-3:], END_LINES)
                self.assert_as_java(result, ["-cp", str(classes), main_class, *args], jdk25)
        # On Java 17 these class files are too new: the class is there but
        # does not load, and java fails as well.
        result = self.launch(self.jdk_runtime("jdk17"), ["-cp", str(classes), "app.InstanceMain"])
        self.assertEqual(result.code, 1, result)
        self.assertEqual(launcher_lines(result.stdout)[-1], "[JNILauncher] Searching for clazz failed!")
        self.assertEqual(self.java(["-cp", str(classes), "app.InstanceMain"]).returncode, 1)

    def test_javafx_application_without_main_as_with_java(self):
        jars = javafx_jars()
        if not jars or not x_display.available():
            self.skipTest("no JavaFX or no virtual display on this machine")
        fx = Path(tempfile.mkdtemp(prefix="launcher-fx-", dir=self.dir))
        compile_jars(JAVAFX_APPLICATION, fx, {"fx.jar": "fx"}, class_path=jars)
        # JavaFX as its modules, as java wants it (on the class path java
        # refuses to start an Application without main).
        args = [f"--module-path={jars[0].parent}", "--add-modules=javafx.graphics", "-cp", str(fx / "fx.jar"),
                "fx.Window", "one", "two"]
        display = x_display.Display()
        self.addCleanup(display.close)
        env = {"DISPLAY": display.name}
        result = self.launch(self.jdk_runtime(), args, env=env)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.app_lines(result.stdout), ["app: JavaFX started with [one, two]"], result)
        self.assertEqual(launcher_lines(result.stdout)[-3:], END_LINES)
        java = self.java(args, env=env)
        self.assertEqual(java.returncode, 0, java.stderr)
        self.assertEqual(self.app_lines(java.stdout), self.app_lines(result.stdout))

    def test_runs_main_with_arguments_options_and_class_path(self):
        exe = self.jdk_runtime()
        options = ["-Dx=from the command line", "-Xmx64m"]
        class_path = ["jars/app.jar", "jars/lib.jar"]
        args = options + ["-cp", ":".join(class_path), "app.Main", "one", "two words", ""]
        result = self.launch(exe, args)
        self.assertEqual(result.code, 0, result)
        library_folder = str(self.dir / "jdk" / "lib")
        expected = (load_lines(library_folder, "/", "libjvm.so", found="server")
                    + invocation_lines(options, class_path, ["one", "two words", ""], ":", "app.Main")
                    + END_LINES)
        self.assertEqual(after(launcher_lines(result.stdout), f"[JNILaunch] Bin folder is {library_folder}"),
                         expected)
        app = [line for line in result.lines if line.startswith("app: ")]
        self.assertEqual(app, [
            "app: 3 arguments",
            "app: argument 0 = one",
            "app: argument 1 = two words",
            "app: argument 2 = ",
            "app: x = from the command line",
            "app: class path = jars/app.jar:jars/lib.jar",
            "app: injected = null",
            "app: tool = null",
            "app: _JAVA_OPTIONS = null",
            "app: JAVA_TOOL_OPTIONS = null",
            "app: helper from the second jar",
        ])
        # main's output comes between the launcher's lines around the call.
        self.assertLess(result.lines.index("[Utils] Closing logging file."), result.lines.index("app: 3 arguments"))
        self.assertLess(result.lines.index("app: helper from the second jar"),
                        result.lines.index("[JNILauncher] Run complete."))

    def test_master_folder_with_the_jdk_as_runtime_folder(self):
        (self.mkdir("Tool") / "rt-std-17-full").symlink_to(self.jdk)
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        exe = self.place_launcher(LAUNCHER, "Tool/launch/launcher", tail_bytes(["Demo", "1.0"]))
        result = self.launch(exe, ["-cp", "jars/app.jar:jars/lib.jar", "app.Main", "via the master folder"])
        self.assertEqual(result.code, 0, result)
        runtime = self.dir / "Tool" / "rt-std-17-full"
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-full", result.lines)
        self.assertIn(f"[JNILaunch] Bin folder is {runtime}/lib", result.lines)
        self.assertIn(f"[Extractor] Successfully loaded DLL ({runtime}/lib/server/libjvm.so). JVM looks good.",
                      result.lines)
        self.assertIn("app: argument 0 = via the master folder", result.lines)
        self.assertEqual(result.lines[-1], "[JNILauncher] Done!")

    def test_start_file_names_the_applications_own_folder_from_anywhere(self):
        """The start file's class path and token resolve against the master
        folder, also one outside ASCII, while user.dir stays the caller's."""
        for name in ("\u0414\u043c\u0438\u0442\u0440\u0438\u0439", "\u65e5\u672c"):
            with self.subTest(name):
                tool = self.mkdir(f"{name}/Tool")
                (tool / "rt-std-17-full").symlink_to(self.jdk)
                self.write(f"{name}/Tool/BrindleApps/JreNameOverride", b"std")
                self.mkdir(f"{name}/Tool/jars")
                for jar in ("app.jar", "lib.jar"):
                    shutil.copyfile(self.build / jar, tool / "jars" / jar)
                start = ["-Dx=<APPDIR>/conf", "-cp", "jars/app.jar:<APPDIR>/jars/lib.jar", "app.Report"]
                self.write(f"{name}/Tool/BrindleApps/StartArguments", "\n".join(start).encode() + b"\n")
                exe = self.place_launcher(LAUNCHER, f"{name}/Tool/launch/launcher", tail_bytes(["Demo", "1.0"]))
                caller = self.mkdir(f"caller-{len(name)}")
                argument = "\u0414\u043c\u0438\u0442\u0440\u0438\u0439 \u65e5\u672c a\U0001F600b"
                result = run_native(exe, [argument, "-Dy=<APPDIR>"], cwd=caller,
                                    env={**VM_SANITIZER_OPTIONS, "LC_ALL": "C.UTF-8"})
                self.assertEqual(result.code, 0, result)
                printed = result.stdout.decode("utf-8").replace("\r", "").split("\n")
                self.assertIn(f"app: property x = {tool}/conf", printed)
                self.assertIn(f"app: property java.class.path = {tool}/jars/app.jar:{tool}/jars/lib.jar", printed)
                self.assertIn(f"app: property user.dir = {caller}", printed)
                self.assertIn("app: argument count = 2", printed)
                self.assertIn(f"app: argument 0 = {argument}", printed)
                self.assertIn("app: argument 1 = -Dy=<APPDIR>", printed)

    def test_start_file_leaves_the_whole_command_line_to_main_as_java_does(self):
        """The start file names the main class: everything typed after the
        launcher is the application's, as java passes on everything after
        the main class, a class-path option included."""
        tool = self.mkdir("Tool")
        (tool / "rt-std-17-full").symlink_to(self.jdk)
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        self.mkdir("Tool/jars")
        for jar in ("app.jar", "lib.jar"):
            shutil.copyfile(self.build / jar, tool / "jars" / jar)
        self.write("Tool/BrindleApps/StartArguments", b"-cp\njars/app.jar:jars/lib.jar\napp.Report\n")
        exe = self.place_launcher(LAUNCHER, "Tool/launch/launcher", tail_bytes(["Demo", "1.0"]))
        typed = ["one", "-cp", "X", "-Dx=1"]
        result = self.launch(exe, typed)
        self.assertEqual(result.code, 0, result)
        expected = [f"app: argument count = {len(typed)}"] + [f"app: argument {i} = {a}" for i, a in enumerate(typed)]
        self.assertEqual(self.app_lines(result.stdout)[:len(expected)], expected, result)
        self.assertIn(f"app: property java.class.path = {tool}/jars/app.jar:{tool}/jars/lib.jar", result.lines)
        self.assertIn("app: property x = null", result.lines)
        java = self.java(["-cp", f"{tool}/jars/app.jar:{tool}/jars/lib.jar", "app.Report", *typed])
        self.assertEqual(self.app_lines(java.stdout)[:len(expected)], expected)

    def test_endings_and_exit_codes(self):
        cases = [
            # An uncaught exception fails the run, as with the java command.
            ("app.Throws", 1, END_LINES),
            ("app.Exit42", 42, ["[Utils] Closing logging file."]),
            ("app.Absent", 1, ["[JNILauncher] Searching for clazz failed!"]),
            ("app.NoMain", 1, ["[JNILauncher] Searching for main method failed!"]),
            # There, but its static initializer throws.
            ("app.Unloadable", 1, ["[JNILauncher] Searching for clazz failed!"]),
        ]
        exe = self.jdk_runtime()
        for main_class, code, last_lines in cases:
            with self.subTest(main_class=main_class):
                result = self.launch(exe, ["-cp", "jars/app.jar", main_class])
                self.assertEqual(result.code, code, result)
                lines = launcher_lines(result.stdout)
                self.assertEqual(lines[-len(last_lines):], last_lines)
                stderr = result.stderr.decode("utf-8", "replace")
                if main_class == "app.Throws":
                    # The VM's own description, with the stack trace.
                    self.assertIn('Exception in thread "main" java.lang.IllegalStateException: thrown by the fixture',
                                  stderr)
                    self.assertIn("\tat app.Throws.main(Throws.java:", stderr)
                    self.assertIn("app: about to throw", result.lines)
                elif main_class == "app.NoMain":
                    self.assertIn("java.lang.NoSuchMethodError", stderr)
                    self.assertNotIn("[JNILauncher] About to execute static void method.", lines)
                elif main_class == "app.Exit42":
                    self.assertEqual(result.lines[-1], "app: exiting with 42")
                elif main_class == "app.Unloadable":
                    self.assertNotIn("[JNILauncher] Searching for main method app/Unloadable", lines)
                    self.assertNotIn("app: never here", result.stdout.decode("utf-8", "replace"))
                else:
                    self.assertNotIn("[JNILauncher] Searching for main method app/Absent", lines)

    def test_main_runs_on_the_stack_of_the_last_stack_option(self):
        # 100,000 frames need several MiB: more than the 1 MiB main has by
        # default, far less than 64 MiB.
        cases = [
            ([], "app: stack overflow"),
            (["-Xss64m"], "app: reached depth 100000"),
            (["-XX:ThreadStackSize=65536"], "app: reached depth 100000"),
            (["-Xss64m", "-Xss1m"], "app: stack overflow"),
        ]
        exe = self.jdk_runtime()
        for options, outcome in cases:
            with self.subTest(options=options):
                result = self.launch(exe, options + ["-cp", "jars/app.jar", "app.Deep", "100000"])
                self.assertEqual(result.code, 0, result)
                self.assertIn(outcome, result.lines)
        # An unreadable size: main's thread keeps 1 MiB, and the VM, which is
        # given the option all the same, names it and refuses to start.
        result = self.launch(exe, ["-Xss64m", "-Xss3q", "-cp", "jars/app.jar", "app.Deep", "100000"])
        self.assertEqual(result.code, 1, result)
        self.assertEqual(launcher_lines(result.stdout)[-1], "[JNILauncher] Create Java VM Failed!")
        self.assertIn(b"Invalid thread stack size: -Xss3q", result.stdout + result.stderr)

    def test_class_path_wildcard_reaches_the_vm_expanded(self):
        exe = self.jdk_runtime()
        jars = ["jars/app.jar", "jars/lib.jar"]
        # Linux's separator is java's there: ":" (a ";" would be part of a name).
        for spelling, plain in ((["--class-path", "jars/*"], []), (["--class-path=jars/*"], []),
                                (["-cp", "missing/*:jars/*"], []), (["-cp", "classes:jars/*"], ["classes"])):
            with self.subTest(spelling=spelling):
                result = self.launch(exe, spelling + ["app.Main"])
                self.assertEqual(result.code, 0, result)
                lines = launcher_lines(result.stdout)
                entries = [line.split(" = ", 1)[1] for line in lines if line.startswith("[JNILaunch] CP Argument ")]
                self.assertEqual(entries[:len(plain)], plain)
                # The folder's own order, which the file system decides.
                self.assertEqual(sorted(entries[len(plain):]), jars)
                self.assertIn(f"[JNILaunch] JNI Option 0=-Djava.class.path={':'.join(entries)}", lines)
                self.assertIn(f"app: class path = {':'.join(entries)}", result.lines)
                self.assertIn("app: helper from the second jar", result.lines)

    def test_non_daemon_thread_outlives_main(self):
        exe = self.jdk_runtime()
        result = self.launch(exe, ["-cp", "jars/app.jar", "app.Lingers"])
        self.assertEqual(result.code, 0, result)
        lines = result.lines
        self.assertLess(lines.index("app: main returns"), lines.index("[JNILauncher] Run complete."))
        # DestroyJavaVM waits for the worker: its line comes before the last one.
        self.assertLess(lines.index("[JNILauncher] Destroying runtime."), lines.index("[JNILauncher] Done!"))
        self.assertLess(lines.index("app: worker finished"), lines.index("[JNILauncher] Done!"))
        self.assertEqual(lines[-1], "[JNILauncher] Done!")

    def test_environment_options_have_no_effect(self):
        exe = self.jdk_runtime()
        env = {"_JAVA_OPTIONS": "-Dinjected=yes", "JAVA_TOOL_OPTIONS": "-Dtool=yes"}
        result = self.launch(exe, ["-cp", "jars/app.jar:jars/lib.jar", "app.Main"], env=env)
        self.assertEqual(result.code, 0, result)
        for line in ["app: injected = null", "app: tool = null", "app: _JAVA_OPTIONS = null",
                     "app: JAVA_TOOL_OPTIONS = null"]:
            self.assertIn(line, result.lines)
        self.assertNotIn(b"Picked up", result.stderr)

    def test_options_of_the_java_command_are_named_before_the_vm_starts(self):
        exe = self.jdk_runtime()
        cases = [
            # HotSpot 17 passes over an unknown option when told to ignore
            # unrecognised ones: the VM starts, and -jar has no effect.
            (["-jar"], 0, "[JNILaunch] Created VM."),
            # A malformed value of a form it does parse stops it.
            (["-jar", "-Xss1"], 1, "[JNILauncher] Create Java VM Failed!"),
        ]
        for options, code, outcome in cases:
            with self.subTest(options=options):
                result = self.launch(exe, options + ["-cp", "jars/app.jar:jars/lib.jar", "app.Main"])
                self.assertEqual(result.code, code, result)
                lines = launcher_lines(result.stdout)
                index = len(options)  # after the class-path option
                self.assertEqual(after(lines, f"[JNILaunch] JNI Option {index}={options[-1]}")[1:4], [
                    "[JNILaunch] [WARNING] JVM option 0 (-jar) is not a form the VM accepts; "
                    "the VM may ignore it or fail to start",
                    "[JNILaunch] Creating VM...",
                    outcome,
                ])
                self.assertIn("[JNILaunch] JNI Option 1=-jar", lines)

    def test_runtime_without_a_vm_library(self):
        # Picked from the master folder: a bin folder without a VM library is no runtime's.
        self.mkdir("Tool/rt--1-empty/lib")
        exe = self.place_launcher(LAUNCHER, "Tool/launch/launcher", tail_bytes(["Demo"]))
        result = self.launch(exe, ["app.Main"])
        self.assertEqual(result.code, 1, result)
        library_folder = str(self.dir / "Tool" / "rt--1-empty" / "lib")
        lines = after(result.lines, f"[JNILaunch] Bin folder is {library_folder}")
        self.assertEqual(lines[:3], [
            f"[JNILaunch] Bin folder is {library_folder}",
            "[Utils] File does NOT exist: server/libjvm.so",
            "[Utils] File does NOT exist: client/libjvm.so",
        ])
        for report, variant in zip(lines[3:5], ("server", "client")):
            self.assertRegex(report, r"^\[Utils\] LoadLibrary failed with error -?\d+: ")
            self.assertIn(f"{library_folder}/{variant}/libjvm.so: cannot open shared object file", report)
        self.assertEqual(lines[5:], ["[Extractor] [SEVERE] Unable to load existing JVM dll.",
                                     "[JNILaunch] [ERROR] Unable to load JRE library!"])


if __name__ == "__main__":
    unittest.main()
