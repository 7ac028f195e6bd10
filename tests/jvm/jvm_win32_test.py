"""The Windows launcher's Java launch under Wine, against the test VM
(tests/testvm): a jvm.dll that prints what it receives and traps on every JNI
slot the launcher has no business calling. What a real VM can answer too runs
on both in java_launch_win32_test.py."""

import json
import shutil
import subprocess
import unittest

from harness import MODULE_NOT_FOUND, Fixture, host_build, run_wine, tail_bytes, to_windows_path, win32_build
from jvm_cases import after, launcher_lines, load_lines

LAUNCHER = win32_build() / "launcher.exe"
TEST_VM = win32_build() / "testvm" / "jvm.dll"
NO_EXPORT_VM = win32_build() / "testvm" / "noexport" / "jvm.dll"
# Built by the compiler of the other width than the launcher under test.
OTHER_WIDTH_VM = win32_build() / "testvm" / "other-width" / "jvm.dll"
WIDTHS = {0x014C: "32-bit (x86)", 0x8664: "64-bit (x64)"}


def machine_of(path):
    """The machine field of an image, as the project's PE reader reads it."""
    proc = subprocess.run([str(host_build() / "pe_report"), str(path)], stdout=subprocess.PIPE, check=True)
    return json.loads(proc.stdout)["machine"]
BAD_FORMAT = "[Utils] LoadLibrary failed with error 193: Bad EXE format for %1.\r"


def vm_lines(result):
    return [line for line in result.lines if line.startswith("[TestVM] ")]


class WindowsJavaLaunch(Fixture):
    def runtime(self, variants=("server",), dll=TEST_VM, folder="rt"):
        """A runtime folder with the launcher in its bin folder and `dll` as
        the VM library of each variant; returns the launcher."""
        for variant in variants:
            target = self.mkdir(f"{folder}/bin/{variant}") / "jvm.dll"
            if isinstance(dll, bytes):
                target.write_bytes(dll)
            else:
                shutil.copyfile(dll, target)
        self.mkdir("work")
        return self.place_launcher(LAUNCHER, f"{folder}/bin/run.exe", tail_bytes(["Demo", "1.0"]))

    def launch(self, exe, args, env=None):
        return run_wine(exe, args, cwd=self.dir / "work", env=env)

    def bin_folder(self, folder="rt"):
        return to_windows_path(self.dir / folder / "bin")

    def test_full_launch_makes_exactly_the_named_calls_in_order(self):
        exe = self.runtime()
        args = ["-Xmx256m", "-Dx=1", "-cp", "app.jar;lib\\util.jar", "demo.Main", "one", "two"]
        result = self.launch(exe, args, env={"TESTVM_CONTROL": "passed"})
        self.assertEqual(result.code, 0, result)
        bin_folder = self.bin_folder()
        work = to_windows_path(self.dir / "work")
        expected = load_lines(bin_folder, "\\", "jvm.dll", found="server") + [
            "[JNILaunch] ------- JNI Launch call -------",
            "[JNILaunch] JVM Argument 0 = -Xmx256m",
            "[JNILaunch] JVM Argument 1 = -Dx=1",
            "[JNILaunch] CP Argument 0 = app.jar",
            "[JNILaunch] CP Argument 1 = lib\\util.jar",
            "[JNILaunch] App Argument 0 = one",
            "[JNILaunch] App Argument 1 = two",
            "[JNILaunch] JNI Option 0=-Djava.class.path=app.jar;lib\\util.jar",
            "[JNILaunch] JNI Option 1=-Xmx256m",
            "[JNILaunch] JNI Option 2=-Dx=1",
            "[JNILaunch] Creating VM...",
            # The library loaded with the bin folder as current and DLL
            # directory; the current directory is back before the VM is
            # created, the DLL directory stays the bin folder for the
            # libraries the VM loads later.
            "[TestVM] loaded with current directory " + bin_folder,
            "[TestVM] DLL directory while loading: " + bin_folder,
            "[TestVM] JNI_CreateJavaVM version 0x00010004, 3 options, ignoreUnrecognized 1",
            "[TestVM] option 0 = -Djava.class.path=app.jar;lib\\util.jar (extraInfo null)",
            "[TestVM] option 1 = -Xmx256m (extraInfo null)",
            "[TestVM] option 2 = -Dx=1 (extraInfo null)",
            "[TestVM] current directory at creation: " + work,
            "[TestVM] DLL directory at creation: " + bin_folder,
            "[TestVM] environment _JAVA_OPTIONS is unset",
            "[TestVM] C runtime getenv _JAVA_OPTIONS is unset",
            "[TestVM] ucrtbase getenv _JAVA_OPTIONS is unset",
            "[TestVM] environment JAVA_TOOL_OPTIONS is unset",
            "[TestVM] C runtime getenv JAVA_TOOL_OPTIONS is unset",
            "[TestVM] ucrtbase getenv JAVA_TOOL_OPTIONS is unset",
            "[TestVM] environment TESTVM_CONTROL = passed",
            "[TestVM] created",
            "[JNILaunch] Created VM.",
            "[JNILauncher] Searching for clazz demo/Main",
            "[TestVM] FindClass demo/Main",
            "[JNILauncher] Searching for main method demo/Main",
            "[TestVM] GetStaticMethodID main ([Ljava/lang/String;)V",
            "[TestVM] FindClass java/lang/String",
            "[TestVM] NewObjectArray 2 of java/lang/String",
            "[JNILauncher] Set argument 0 to one",
            "[TestVM] NewStringUTF one",
            "[TestVM] SetObjectArrayElement 0",
            "[JNILauncher] Set argument 1 to two",
            "[TestVM] NewStringUTF two",
            "[TestVM] SetObjectArrayElement 1",
            "[JNILauncher] About to execute static void method.",
            "[Utils] Closing logging file.",
            "[TestVM] main called with 2 arguments",
            "[TestVM] main argument 0 = one",
            "[TestVM] main argument 1 = two",
            "[TestVM] main returns",
            "[JNILauncher] Run complete.",
            "[TestVM] ExceptionOccurred: none",
            "[TestVM] DetachCurrentThread",
            "[JNILauncher] Destroying runtime.",
            "[TestVM] DestroyJavaVM",
            "[JNILauncher] Done!",
        ]
        self.assertEqual(after(result.lines, f"[JNILaunch] Bin folder is {bin_folder}"), expected)

    def test_library_variants(self):
        not_a_library = b"This is a text file, not a library.\r\n"
        cases = [
            ("server only", ("server",), TEST_VM, "server", "server", [], 0),
            # The server library is tried first all the same, its failure reported once.
            ("client only", ("client",), TEST_VM, "client", "client", [MODULE_NOT_FOUND], 0),
            ("neither", (), TEST_VM, None, None, [MODULE_NOT_FOUND, MODULE_NOT_FOUND], 1),
            ("not a library", ("server",), not_a_library, "server", None, [BAD_FORMAT, MODULE_NOT_FOUND], 1),
            # A runtime of the other width: the system's own "bad format" and
            # then the line that says what is wrong with it.
            ("other width", ("server",), OTHER_WIDTH_VM, "server", None, [BAD_FORMAT, MODULE_NOT_FOUND], 1),
        ]
        for name, variants, dll, found, loaded, reports, code in cases:
            with self.subTest(name):
                folder = "rt-" + name.replace(" ", "-")
                exe = self.runtime(variants, dll, folder)
                if not variants:
                    # A bin folder without a VM library is no runtime's: the
                    # runtime comes from the master folder's listing.
                    folder = "rt--1-" + name
                    self.mkdir(f"{folder}/bin")
                    exe = self.place_launcher(LAUNCHER, "launch/run.exe", tail_bytes(["Demo"]))
                result = self.launch(exe, ["demo.Main"])
                self.assertEqual(result.code, code, result)
                lines = launcher_lines(result.stdout)
                bin_folder = self.bin_folder(folder)
                expected = load_lines(bin_folder, "\\", "jvm.dll", found, loaded, reports)
                got = after(lines, f"[JNILaunch] Bin folder is {bin_folder}")
                if name == "other width":
                    library, launcher = WIDTHS[machine_of(dll)], WIDTHS[machine_of(LAUNCHER)]
                    self.assertNotEqual(library, launcher)
                    expected.append(f"[Utils] {bin_folder}\\server\\jvm.dll is a {library} library; "
                                    f"this launcher needs a {launcher} runtime.")
                if loaded is None:
                    self.assertEqual(got, expected + ["[JNILaunch] [ERROR] Unable to load JRE library!"])
                    self.assertEqual(vm_lines(result), [])
                else:
                    self.assertEqual(got[:len(expected)], expected)
                    self.assertEqual(got[-1], "[JNILauncher] Done!")

    def test_library_without_the_create_export(self):
        exe = self.runtime(dll=NO_EXPORT_VM)
        result = self.launch(exe, ["demo.Main"])
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[-2:], [
            f"[Extractor] Successfully loaded DLL ({self.bin_folder()}\\server\\jvm.dll). JVM looks good.",
            "[JNILaunch] [ERROR] JNI_CreateJavaVM not found in JRE library!",
        ])

    def test_options_with_and_without_class_path(self):
        cases = [
            (["-Xmx1g", "-Da=b"], ["-Xmx1g", "-Da=b"]),
            (["-Xss1m", "-cp", "only.jar"], ["-Djava.class.path=only.jar", "-Xss1m"]),
            ([], []),
        ]
        for args, received in cases:
            with self.subTest(args=args):
                exe = self.runtime(folder=f"rt{len(args)}")
                result = self.launch(exe, args + ["demo.Main"])
                self.assertEqual(result.code, 0, result)
                vm = vm_lines(result)
                self.assertIn(f"[TestVM] JNI_CreateJavaVM version 0x00010004, {len(received)} options, "
                              "ignoreUnrecognized 1", vm)
                self.assertEqual([line for line in vm if line.startswith("[TestVM] option ")],
                                 [f"[TestVM] option {i} = {o} (extraInfo null)" for i, o in enumerate(received)])
                self.assertEqual([line for line in result.lines if line.startswith("[JNILaunch] JNI Option")],
                                 [f"[JNILaunch] JNI Option {i}={o}" for i, o in enumerate(received)])

    def test_endings_only_the_test_vm_plays(self):
        # The endings both VMs play are in java_launch_win32_test.py.
        cases = [
            ("app.NoArray", [], ["[JNILauncher] Unable to build the argument array!"]),
            ("app.Returns", ["-Dtestvm.create=fail"], ["[JNILauncher] Create Java VM Failed!"]),
        ]
        for main_class, options, last_lines in cases:
            with self.subTest(main_class=main_class, options=options):
                exe = self.runtime(folder="rt-" + main_class + "".join(options))
                result = self.launch(exe, options + [main_class, "x"])
                self.assertEqual(result.code, 1, result)
                lines = launcher_lines(result.stdout)
                self.assertEqual(lines[-len(last_lines):], last_lines)
                vm = vm_lines(result)
                self.assertFalse([line for line in vm if "TRAP" in line or "WRONG" in line], vm)
                described = [line for line in vm if line.startswith("[TestVM] ExceptionDescribe")]
                expected = ["[TestVM] ExceptionDescribe: java.lang.IllegalStateException from the test VM"]
                self.assertEqual(described, expected if main_class == "app.NoArray" else [])
                self.assertNotIn("[TestVM] DestroyJavaVM", vm)

    def test_main_forms_only_the_test_vm_plays(self):
        """The forms of main that need a Java 25 VM or JavaFX, which the
        bridge's Linux runtimes show on their own: the calls that start each."""
        cases = [
            ("app.InstanceMain", [
                "[TestVM] GetStaticMethodID main ([Ljava/lang/String;)V",
                "[TestVM] ExceptionClear: java.lang.NoSuchMethodError: main",
                "[TestVM] FindClass javafx/application/Application",
                "[TestVM] ExceptionOccurred: pending",
                "[TestVM] ExceptionClear: java.lang.NoClassDefFoundError: javafx/application/Application",
                "[TestVM] FindClass java/lang/IO",
                "[TestVM] ExceptionOccurred: none",
                "[TestVM] GetMethodID main ([Ljava/lang/String;)V",
                "[TestVM] ExceptionClear: java.lang.NoSuchMethodError: main",
                "[TestVM] GetStaticMethodID main ()V",
                "[TestVM] ExceptionClear: java.lang.NoSuchMethodError: main",
                "[TestVM] GetMethodID main ()V",
                "[TestVM] GetMethodID <init> ()V",
                "[TestVM] FindClass java/lang/String",
                "[TestVM] NewObjectArray 1 of java/lang/String",
                "[TestVM] NewStringUTF x",
                "[TestVM] SetObjectArrayElement 0",
                "[TestVM] NewObjectA of the main class",
                "[TestVM] instance main called without arguments",
                "[TestVM] main returns",
            ]),
            ("app.FxAppWindow", [
                "[TestVM] GetStaticMethodID main ([Ljava/lang/String;)V",
                "[TestVM] ExceptionClear: java.lang.NoSuchMethodError: main",
                "[TestVM] FindClass javafx/application/Application",
                "[TestVM] IsAssignableFrom main class to javafx/application/Application",
                "[TestVM] GetStaticMethodID launch (Ljava/lang/Class;[Ljava/lang/String;)V",
                "[TestVM] FindClass java/lang/String",
                "[TestVM] NewObjectArray 1 of java/lang/String",
                "[TestVM] NewStringUTF x",
                "[TestVM] SetObjectArrayElement 0",
                "[TestVM] Application.launch of the main class with 1 arguments",
                "[TestVM] main returns",
            ]),
        ]
        for main_class, calls in cases:
            with self.subTest(main_class):
                exe = self.runtime(folder="rt-" + main_class)
                result = self.launch(exe, [main_class, "x"])
                self.assertEqual(result.code, 0, result)
                vm = vm_lines(result)
                start = vm.index("[TestVM] GetStaticMethodID main ([Ljava/lang/String;)V")
                self.assertEqual(vm[start:start + len(calls)], calls, result)
                self.assertEqual(vm[-3:], ["[TestVM] ExceptionOccurred: none", "[TestVM] DetachCurrentThread",
                                           "[TestVM] DestroyJavaVM"])
                self.assertEqual(launcher_lines(result.stdout)[-1], "[JNILauncher] Done!")

    def test_main_thread_reserves_the_stack_of_the_last_stack_option(self):
        cases = [
            ([], 1024),
            (["-Xss8m"], 8 * 1024),
            (["-XX:ThreadStackSize=16384"], 16 * 1024),
            (["-Xss8m", "-Xmx64m", "-Xss3m"], 3 * 1024),
            # Unreadable: the image's 1 MiB, and the option still reaches the VM.
            (["-Xss8m", "-Xss3q"], 1024),
        ]
        for options, kib in cases:
            with self.subTest(options=options):
                exe = self.runtime(folder=f"rt{len(options)}-{kib}")
                result = self.launch(exe, options + ["-Dtestvm.stack=show", "demo.Main"])
                self.assertEqual(result.code, 0, result)
                vm = vm_lines(result)
                self.assertIn(f"[TestVM] stack reserve of the creating thread: {kib} KiB", vm)
                received = [line.split(" = ", 1)[1] for line in vm if line.startswith("[TestVM] option ")]
                self.assertEqual(received, [f"{o} (extraInfo null)" for o in options + ["-Dtestvm.stack=show"]])

    def test_class_path_wildcards_and_the_long_spellings(self):
        exe = self.runtime()
        for path in ["work/lib/b.jar", "work/lib/A.JAR", "work/lib/notes.txt", "work/lib/c.Jar",
                     "work/lib/sub/deep.jar"]:
            self.write(path)
        self.mkdir("work/lib/folder.jar")
        self.mkdir("work/empty")
        for spelling in (["--class-path", "first.jar;lib\\*;empty\\*"], ["--class-path=first.jar;lib/*;empty/*"]):
            with self.subTest(spelling=spelling):
                result = self.launch(exe, spelling + ["demo.Main", "x"])
                self.assertEqual(result.code, 0, result)
                entries = [line.split(" = ", 1)[1] for line in result.lines
                           if line.startswith("[JNILaunch] CP Argument ")]
                sep = "\\" if "\\" in spelling[-1] else "/"
                # The folder's own order, which the file system decides.
                self.assertEqual(entries[0], "first.jar")
                self.assertEqual(sorted(entries[1:]), [f"lib{sep}A.JAR", f"lib{sep}b.jar"])
                self.assertIn(f"[TestVM] option 0 = -Djava.class.path={';'.join(entries)} (extraInfo null)",
                              vm_lines(result))
                self.assertIn("[TestVM] main argument 0 = x", result.lines)

    def test_master_folder_runtime(self):
        self.mkdir("Tool/rt-std-17-full/bin/server")
        shutil.copyfile(TEST_VM, self.dir / "Tool/rt-std-17-full/bin/server/jvm.dll")
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        exe = self.place_launcher(LAUNCHER, "Tool/launch/run.exe", tail_bytes(["Demo"]))
        result = run_wine(exe, ["app.Main", "a"], cwd=self.dir / "Tool")
        self.assertEqual(result.code, 0, result)
        bin_folder = to_windows_path(self.dir / "Tool/rt-std-17-full/bin")
        self.assertIn(f"[JNILaunch] Bin folder is {bin_folder}", result.lines)
        self.assertIn("[TestVM] main argument 0 = a", result.lines)
        self.assertEqual(result.lines[-1], "[JNILauncher] Done!")


if __name__ == "__main__":
    unittest.main()
