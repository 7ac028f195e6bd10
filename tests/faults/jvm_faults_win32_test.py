"""Faults of the VM library with launcher.exe under Wine: a picked runtime
folder without its bin folder, and a jvm.dll that is a folder, empty or
truncated (a text file and a library without the export are in tests/jvm)."""

import re
import shutil
import sys
import unittest
from pathlib import Path

from harness import Fixture, run_wine, tail_bytes, to_windows_path, win32_build

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "jvm"))
from jvm_cases import after, launcher_lines  # noqa: E402

LAUNCHER = win32_build() / "launcher.exe"
TEST_VM = win32_build() / "testvm" / "jvm.dll"
REPORT = r"^\[Utils\] LoadLibrary failed with error \d+: .+\r$"


class WindowsVmLibraryFaults(Fixture):
    def launch_with(self, library=None, bin_folder=True):
        exe = self.place_launcher(LAUNCHER, "Tool/launch/run.exe", tail_bytes(["Demo"]))
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        runtime = self.mkdir("Tool/rt-std-17-full")
        if bin_folder:
            self.mkdir("Tool/rt-std-17-full/bin/server")
        if library is not None:
            library(runtime / "bin" / "server" / "jvm.dll")
        work = self.mkdir("work")
        result = run_wine(exe, ["app.Returns"], cwd=work)
        return result, to_windows_path(runtime / "bin")

    def assert_not_loaded(self, result, folder, server_found):
        self.assertEqual(result.code, 1, result)
        lines = after(launcher_lines(result.stdout), f"[JNILaunch] Bin folder is {folder}")
        probes = (["[Utils] File exists: server\\jvm.dll", "[Utils] Located DLL (server\\jvm.dll)"] if server_found
                  else ["[Utils] File does NOT exist: server\\jvm.dll", "[Utils] File does NOT exist: client\\jvm.dll"])
        self.assertEqual(lines[1:3], probes)
        # Each failed load: the system's text keeps its line break, so an empty line follows.
        reports = lines[3:7]
        self.assertRegex(reports[0], REPORT)
        self.assertEqual(reports[1], "")
        self.assertEqual(reports[2:], ["[Utils] LoadLibrary failed with error 126: Module not found.\r", ""])
        self.assertEqual(lines[7:], ["[Extractor] [SEVERE] Unable to load existing JVM dll.",
                                     "[JNILaunch] [ERROR] Unable to load JRE library!"])
        self.assertFalse([l for l in result.lines if l.startswith("[TestVM]")], "the test VM must not run")

    def test_runtime_folder_without_its_bin_folder(self):
        result, folder = self.launch_with(bin_folder=False)
        self.assert_not_loaded(result, folder, False)
        self.assertEqual(after(launcher_lines(result.stdout), f"[JNILaunch] Bin folder is {folder}")[3],
                         "[Utils] LoadLibrary failed with error 126: Module not found.\r")

    def test_vm_library_that_is_a_folder(self):
        result, folder = self.launch_with(lambda path: path.mkdir())
        self.assert_not_loaded(result, folder, False)

    def test_empty_vm_library(self):
        result, folder = self.launch_with(lambda path: path.write_bytes(b""))
        self.assert_not_loaded(result, folder, True)

    def test_truncated_vm_library(self):
        data = TEST_VM.read_bytes()
        result, folder = self.launch_with(lambda path: path.write_bytes(data[:len(data) // 3]))
        self.assert_not_loaded(result, folder, True)


if __name__ == "__main__":
    unittest.main()
