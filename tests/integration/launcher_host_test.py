"""The Linux launcher, run natively."""

import os
import unittest

from harness import NO_CLASS, Fixture, LinuxLauncherRuns, run_native, tail_bytes
from launcher_cases import LaunchSequenceCases


class LinuxLauncher(LaunchSequenceCases, LinuxLauncherRuns, Fixture):
    def test_relative_argument0_is_made_absolute(self):
        exe = self.place("Tool/jre/bin/run", tail_bytes())
        result = run_native(exe, cwd=self.dir / "Tool", argv0="jre/bin/run")
        self.assertEqual(result.lines[1], "[Launcher]\t Arg[0]=jre/bin/run")
        self.assertIn(f"[Launcher] ExePath is {self.dir}/Tool/jre/bin/run", result.lines)
        self.assertIn(f"[Launcher] JRE path is {self.dir}/Tool/jre", result.lines)

    def test_argument0_naming_no_file(self):
        exe = self.place("Tool/launch/run", tail_bytes())
        result = run_native(exe, cwd=self.dir, argv0="run")
        self.assertEqual(result.code, 1)
        self.assertEqual(result.lines[-1], "Failed to extract wrapper tail - couldn't open file run")

    def test_unreadable_own_file(self):
        if os.geteuid() == 0:
            self.skipTest("root reads every file")
        exe = self.place("Tool/launch/run", tail_bytes())
        exe.chmod(0o111)
        result = run_native(exe)
        self.assertEqual(result.lines[-1], f"Failed to extract wrapper tail - couldn't open file {exe}")

    def test_override_file_is_read_without_translation(self):
        exe = self.place("Tool/launch/run", tail_bytes())
        self.mkdir("Tool/rt-std-17-full")
        self.write("Tool/BrindleApps/JreNameOverride", b"std\r\n")
        result = run_native(exe)
        self.assertIn("JRE name overridden to std\r", result.lines)
        self.assertEqual(result.lines[-1], f"[Launcher] [ERROR] No JRE runtime found in {self.dir}/Tool")


if __name__ == "__main__":
    unittest.main()
