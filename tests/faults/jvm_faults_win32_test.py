"""Faults of the VM library with launcher.exe under Wine: a picked runtime
folder without its bin folder, and a jvm.dll that is a folder, empty or
truncated (a text file and a library without the export are in tests/jvm)."""

import unittest

from harness import MODULE_NOT_FOUND, Fixture, WindowsLauncherRuns, win32_build
from jvm_faults_cases import VmLibraryFaultCases

REPORT = r"^\[Utils\] LoadLibrary failed with error \d+: .+\r$"


class WindowsVmLibraryFaults(VmLibraryFaultCases, WindowsLauncherRuns, Fixture):
    library_folder = "bin"
    library_name = "jvm.dll"
    whole_library = win32_build() / "testvm" / "jvm.dll"

    def assert_reports(self, result, lines, folder, case):
        # Each failed load: the system's text keeps its line break, so an empty line follows.
        self.assertRegex(lines[0], REPORT)
        if case == "missing":
            self.assertEqual(lines[0], MODULE_NOT_FOUND)
        self.assertEqual(lines[1:4], ["", MODULE_NOT_FOUND, ""])
        self.assertFalse([l for l in result.lines if l.startswith("[TestVM]")], "the test VM must not run")
        return 4


if __name__ == "__main__":
    unittest.main()
