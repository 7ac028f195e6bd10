"""Faults of the VM library and the Java application, with the Linux
launcher: broken VM libraries in a picked runtime folder, and the real JDK
for a failing VM creation, a failing static initialiser, System.exit from a
second thread and output after the launcher's last line."""

import os
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from harness import (VM_SANITIZER_OPTIONS, Fixture, LinuxLauncherRuns, find_jdk, host_build, prefix_length, run_native,
                     tail_bytes)
from java_fixtures import compile_classes
from jvm_cases import END_LINES, launcher_lines
from jvm_faults_cases import VmLibraryFaultCases

LAUNCHER = host_build() / "launcher"
NO_EXPORT = host_build() / "faults" / "libnoexport_vm.so"

SOURCES = {
    "app/StaticFail.java": """package app;
public class StaticFail {
    static { if (true) throw new IllegalStateException("static init fails"); }
    public static void main(String[] args) { System.out.println("app: main ran"); }
}
""",
    "app/ExitFromThread.java": """package app;
public class ExitFromThread {
    public static void main(String[] args) throws Exception {
        Thread exiter = new Thread(() -> { System.out.println("app: exiting from a second thread"); System.exit(7); });
        exiter.start();
        Thread.sleep(60_000);
        System.out.println("app: main woke up");
    }
}
""",
    "app/TalksLate.java": """package app;
public class TalksLate {
    public static void main(String[] args) throws Exception {
        Thread talker = new Thread(() -> { for (int i = 0; ; i++) System.out.println("app: daemon line " + i); });
        talker.setDaemon(true);
        talker.start();
        Thread.sleep(50);
        System.out.println("app: main returns");
        if (args.length > 0) { System.out.println("app: exiting"); System.exit(Integer.parseInt(args[0])); }
    }
}
""",
}



class LinuxVmLibraryFaults(VmLibraryFaultCases, LinuxLauncherRuns, Fixture):
    library_folder = "lib"
    library_name = "libjvm.so"
    whole_library = NO_EXPORT
    # What the dynamic loader says of each fault.
    reasons = {"missing": "cannot open shared object file", "folder": "", "empty": "file too short",
               "truncated": "file is truncated", "text": "invalid ELF header", "pipe": "not a regular file"}

    def assert_reports(self, result, lines, folder, case):
        self.assertRegex(lines[0], rf"^\[Utils\] LoadLibrary failed with error -?\d+: {re.escape(folder)}/server/"
                                   rf"libjvm.so: .*{self.reasons[case]}")
        self.assertRegex(lines[1], rf"^\[Utils\] LoadLibrary failed with error -?\d+: {re.escape(folder)}/client/"
                                   r"libjvm.so: cannot open shared object file")
        return 2

    def test_vm_library_that_is_not_a_library(self):
        text = b"This is a text file, not a library; it is longer than an ELF header would be.\n"
        result, folder = self.launch_with(lambda path: path.write_bytes(text))
        self.assert_not_loaded(result, folder, True, "text")

    def test_vm_library_that_is_a_named_pipe(self):
        """An open of a named pipe waits for a writer that never comes: the
        library is opened without blocking, as every other file, and refused."""
        result, folder = self.launch_with(os.mkfifo)
        self.assert_not_loaded(result, folder, False, "pipe")

    def test_vm_library_without_the_create_export(self):
        result, folder = self.launch_with(lambda path: shutil.copyfile(NO_EXPORT, path))
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[-2:], [
            f"[Extractor] Successfully loaded DLL ({folder}/server/libjvm.so). JVM looks good.",
            "[JNILaunch] [ERROR] JNI_CreateJavaVM not found in JRE library!",
        ])


class LinuxApplicationFaults(Fixture):
    """The real JDK as the runtime folder, the launcher in its bin folder."""

    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        cls.build = Path(tempfile.mkdtemp(prefix="launcher-faults-"))
        compile_classes(SOURCES, cls.build)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build, True)

    def launch(self, args):
        exe = self.dir / "jdk" / "bin" / "launcher"
        if not exe.exists():
            runtime = self.mkdir("jdk")
            for entry in self.jdk.iterdir():
                if entry.name != "bin":
                    (runtime / entry.name).symlink_to(entry)
            self.place_launcher(LAUNCHER, "jdk/bin/launcher", tail_bytes(["Demo"]))
        return run_native(exe, ["-cp", str(self.build / "classes"), *args], env=VM_SANITIZER_OPTIONS, timeout=120)

    def test_vm_creation_failing(self):
        # A stack size the VM refuses: JNI_CreateJavaVM returns an error (some other option
        # errors make the VM end the process itself, with its own code 1).
        result = self.launch(["-Xss1k", "app.StaticFail"])
        self.assertEqual(result.code, 1, result)
        self.assertEqual(launcher_lines(result.stdout)[-3:], ["[JNILaunch] JNI Option 1=-Xss1k",
                                                              "[JNILaunch] Creating VM...",
                                                              "[JNILauncher] Create Java VM Failed!"])
        self.assertIn(b"thread stack size specified is too small", result.stdout + result.stderr)

    def test_main_class_whose_static_initialiser_throws(self):
        # HotSpot's FindClass initialises the class, so the failing initialiser shows as a
        # class that cannot be found; the VM is left in place and the launch ends with 1.
        result = self.launch(["app.StaticFail"])
        self.assertEqual(result.code, 1, result)
        self.assertEqual(launcher_lines(result.stdout)[-3:], [
            "[JNILaunch] Created VM.",
            "[JNILauncher] Searching for clazz app/StaticFail",
            "[JNILauncher] Searching for clazz failed!",
        ])
        self.assertNotIn(b"app: main ran", result.stdout)

    def test_system_exit_from_a_second_thread_while_main_runs(self):
        result = self.launch(["app.ExitFromThread"])
        self.assertEqual(result.code, 7, result)
        lines = launcher_lines(result.stdout)
        self.assertEqual(lines[-2:], ["[JNILauncher] About to execute static void method.",
                                      "[Utils] Closing logging file."])
        self.assertTrue(result.stdout.endswith(b"app: exiting from a second thread\n"), result.stdout[-300:])
        self.assertNotIn(b"main woke up", result.stdout)
        self.assertNotIn(b"ERROR: AddressSanitizer", result.stderr)

    def assert_whole_lines(self, stdout):
        """Every output line is one whole launcher line or one whole application line."""
        for line in stdout.split(b"\n")[:-1]:
            self.assertTrue(prefix_length(line) or re.fullmatch(rb"app: [a-z ]+( \d+)?", line), line)

    def test_output_after_the_launchers_last_line(self):
        # A daemon thread that talks while the launcher ends the launch: its lines and the
        # launcher's never run into one another, and the launch still ends with 0.
        result = self.launch(["app.TalksLate"])
        self.assertEqual(result.code, 0, result)
        self.assert_whole_lines(result.stdout)
        lines = launcher_lines(result.stdout)
        self.assertEqual(lines[-3:], END_LINES)
        # An application that ends the process itself writes after the launcher's last line.
        result = self.launch(["app.TalksLate", "3"])
        self.assertEqual(result.code, 3, result)
        self.assert_whole_lines(result.stdout)
        self.assertEqual(launcher_lines(result.stdout)[-1], "[Utils] Closing logging file.")
        tail = result.stdout.split(b"[Utils] Closing logging file.\n", 1)[1]
        self.assertIn(b"app: exiting\n", tail)


if __name__ == "__main__":
    unittest.main()
