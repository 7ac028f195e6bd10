"""Limits of launcher.exe under Wine; paths go up to the longest Windows
allows without long-path support (MAX_PATH, 260 with the terminator)."""

import unittest

from harness import NO_CLASS, Fixture, WindowsLauncherRuns, field_lines, to_windows_path
from limits_cases import LimitCases

LONGEST_PATH = 259


class WindowsLimits(LimitCases, WindowsLauncherRuns, Fixture):
    longest_command_line = 32_767
    longest_argument = 32_767 - 1000  # room for the launcher's path and the other arguments

    def longest_launcher(self, below):
        """A launcher copy whose Windows path, ending in `below`, is 259 characters long."""
        pad = LONGEST_PATH - len(to_windows_path(self.dir)) - len(below) - 2
        self.assertGreater(pad, 0)
        relative = "p" * pad + "/" + below
        exe = self.place(relative)
        self.assertEqual(len(to_windows_path(exe)), LONGEST_PATH)
        return exe, self.dir / ("p" * pad)

    def test_longest_executable_path_in_a_bin_folder(self):
        exe, top = self.longest_launcher("Tool/jre/bin/run.exe")
        tool = to_windows_path(top / "Tool")
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines, [
            "----- Starting Launcher -----",
            f"[Launcher]\t Arg[0]={to_windows_path(exe)}",
            "[Launcher] Found tail marker",
            *field_lines([""] * 10),
            f"[Launcher] ExePath is {to_windows_path(exe)}",
            f"[Launcher] Master dir from exe path is {tool}",
            f"[Launcher] Master folder is {tool}",
            f"[Launcher] Located existing bin JRE runtime = {tool}\\jre",
            f"[Launcher] JRE path is {tool}\\jre",
            NO_CLASS,
        ])

    def test_longest_executable_path_beside_runtimes(self):
        exe, top = self.longest_launcher("Tool/launch/run.exe")
        (top / "Tool" / "x--7-y").mkdir()
        tool = to_windows_path(top / "Tool")
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[-10:], [
            f"[Launcher] ExePath is {to_windows_path(exe)}",
            f"[Launcher] Master dir from exe path is {tool}",
            f"[Launcher] Master folder is {tool}",
            "No JRE name override!",
            "[Launcher] JRE name is is ",
            "[PickFolder] Folder x--7-y matches  with version 7",
            "[PickFolder] Set latest to 7 x--7-y",
            "[Launcher] Located existing JRE runtime = x--7-y",
            f"[Launcher] JRE path is {tool}\\x--7-y",
            NO_CLASS,
        ])


if __name__ == "__main__":
    unittest.main()
