"""launcher.exe under Wine."""

import os
import shutil
import unittest
import uuid
from unittest import mock
from pathlib import Path

from harness import NO_CLASS, ROOT, Fixture, WindowsLauncherRuns, run_wine, tail_bytes, to_windows_path, win32_build, windows_build
from launcher_cases import LaunchSequenceCases

SPAWN = win32_build() / "spawn.exe"


class WindowsLauncher(LaunchSequenceCases, WindowsLauncherRuns, Fixture):
    def setUp(self):
        super().setUp()
        # A failing launch whose log reaches nobody (LogTarget none, a file
        # that cannot be opened) shows its message box, which on a screen
        # would wait for a click: these launches get none (the box has its
        # own suite, on a screen of its own).
        environment = mock.patch.dict(os.environ)
        environment.start()
        self.addCleanup(environment.stop)
        os.environ.pop("DISPLAY", None)
        os.environ.pop("WAYLAND_DISPLAY", None)

    def spawn(self, exe, command_line, cwd=None):
        return run_wine(SPAWN, ["run", to_windows_path(exe), command_line], cwd=cwd)

    def search(self, command_line, cwd, env=None):
        """Starts the command line as a command prompt does: the system finds the program."""
        return run_wine(SPAWN, ["search", command_line], cwd=cwd, env=env)

    def test_log_file_under_the_local_application_data_folder(self):
        """<LOCALAPPDATA> is the user's folder that the system names (Wine
        sets it from its prefix): the folders below it are made, the log is
        appended there and nothing reaches standard output."""
        exe = self.place(f"Tool/launch/{self.name}", tail_bytes())
        name = f"launcher-log-{uuid.uuid4().hex}"
        self.write("Tool/BrindleApps/LogTarget", f"<LOCALAPPDATA>\\{name}\\logs\\run.log\r\n".encode())
        prefix = Path(os.environ.get("LAUNCHER_WINEPREFIX", ROOT / "build" / "wineprefix"))
        for _ in range(2):
            result = self.run_launcher(exe, ["Main"])
            self.assertEqual((result.code, result.stdout), (1, b""), result)
        found = list(prefix.glob(f"drive_c/users/*/AppData/Local/{name}/logs/run.log"))
        self.assertEqual(len(found), 1, found)
        self.addCleanup(shutil.rmtree, found[0].parent.parent, True)
        # Each line ends in CR LF, as on the launcher's standard output.
        logged = found[0].read_bytes().decode("latin-1").split("\r\n")
        self.assertFalse([line for line in logged if "\n" in line], logged)
        self.assertEqual(sum(line.endswith("----- Starting Launcher -----") for line in logged), 2)
        self.assertTrue(logged[-2].endswith(f"No JRE runtime found in {self.native(self.dir / 'Tool')}"), logged)

    def map_drive(self, folder):
        """A drive letter of the tests' prefix that names `folder`, removed
        when the test ends."""
        prefix = Path(os.environ.get("LAUNCHER_WINEPREFIX", ROOT / "build" / "wineprefix"))
        # Letters of this build's own: the two builds' suites share the prefix and run side by side,
        # and a letter that one suite has just removed, taken by the other for another folder,
        # failed its program's start (CreateProcessW, error 1359).
        for letter in ("mnopqr" if windows_build().bits == 32 else "stuvwx"):
            link = prefix / "dosdevices" / f"{letter}:"
            try:
                os.symlink(folder, link)
            except FileExistsError:
                continue
            self.addCleanup(os.unlink, link)
            return f"{letter.upper()}:"
        self.fail("no free drive letter in the prefix")

    def test_master_folder_at_a_drive_root(self):
        """A launcher in X:\\launch, or in the bin folder of a runtime at
        X:\\jdk: the master folder is the drive's root X:\\, never the
        drive-relative X:, which names that drive's current folder; <APPDIR>
        reaches the VM as X:\\, and a class-path entry written with forward
        slashes is absolute, not joined under the master folder."""
        drive = self.map_drive(self.dir)
        self.place("launch/run.exe", tail_bytes())
        self.place("jdk/bin/run.exe", tail_bytes())
        self.mkdir("rt-std-17-full")
        self.write("BrindleApps/JreNameOverride", b"std")
        exe = f"{drive}\\launch\\run.exe"
        result = run_wine(SPAWN, ["run", exe, "run.exe"])
        self.assertEqual(result.code, 1, result)
        self.assertIn(f"[Launcher] ExePath is {exe}", result.lines)
        self.assertIn(f"[Launcher] Master dir from exe path is {drive}\\", result.lines)
        self.assertIn(f"[Launcher] Master folder is {drive}\\", result.lines)
        self.assertEqual(result.lines[-3:], ["[Launcher] Located existing JRE runtime = rt-std-17-full",
                                             f"[Launcher] JRE path is {drive}\\rt-std-17-full", NO_CLASS])

        # In a runtime's bin folder at X:\jdk, with the test VM and a start file.
        shutil.copyfile(win32_build() / "testvm" / "jvm.dll", self.dir / "jdk" / "bin" / "server" / "jvm.dll")
        self.write("lib/a.jar", b"PK\5\6" + b"\0" * 18)
        app = self.write("elsewhere/app.jar", b"PK\5\6" + b"\0" * 18)
        slashed = to_windows_path(app).replace("\\", "/")
        start = ["-Dapp.home=<APPDIR>", "-Dtestvm.classpath=check", "-cp", f"{slashed};lib/a.jar", "demo.Main"]
        self.write("BrindleApps/StartArguments", "\n".join(start).encode())
        exe = f"{drive}\\jdk\\bin\\run.exe"
        result = run_wine(SPAWN, ["run", exe, "run.exe"])
        self.assertEqual(result.code, 0, result)
        self.assertIn(f"[Launcher] Master folder is {drive}\\", result.lines)
        self.assertIn(f"[Launcher] Located existing bin JRE runtime = {drive}\\jdk", result.lines)
        self.assertIn(f"[Launcher] JRE path is {drive}\\jdk", result.lines)
        options = [line for line in result.lines if line.startswith("[TestVM] option ")]
        self.assertIn(f"-Djava.class.path={slashed};{drive}\\lib\\a.jar (extraInfo null)", "\n".join(options))
        self.assertIn(f"-Dapp.home={drive}\\ (extraInfo null)", "\n".join(options))
        self.assertIn("[TestVM] class path entry 0 is a file", result.lines)
        self.assertIn("[TestVM] class path entry 1 is a file", result.lines)

    def test_start_forms_all_read_the_launchers_own_file(self):
        """However the launcher is started, it reads its own file and derives
        the master folder from where that file really lies; argument 0 is only
        logged. A file named as argument 0 in the current folder, with another
        tail, is never read."""
        exe = self.place("Tool/launch/run.exe", tail_bytes(["Demo"]))
        # A decoy named run.exe would be the program the system finds first.
        elsewhere = self.mkdir("Elsewhere")
        self.write("Elsewhere/run", b"MZ" + tail_bytes(["Decoy"]))
        decoys = self.mkdir("Decoys")
        self.write("Decoys/run.exe", b"MZ" + tail_bytes(["Decoy"]))
        launch = to_windows_path(exe.parent)
        rooted = to_windows_path(exe)[2:]  # "\tmp\...": the current drive's root
        forward = to_windows_path(exe).replace("\\", "/")
        on_path = {"WINEPATH": launch}
        cases = [
            # (what, how it is started, argument 0 as logged)
            ("by its bare name through PATH", lambda: self.search("run Main", elsewhere, on_path), "run"),
            ("by its bare name, argument 0 with the extension",
             lambda: self.spawn(exe, "run.exe Main", cwd=decoys), "run.exe"),
            ("by .\\name from its folder", lambda: self.search(".\\run.exe Main", exe.parent), ".\\run.exe"),
            ("with forward slashes", lambda: self.search(f"{forward} Main", elsewhere), forward),
            ("rooted without a drive", lambda: self.search(f"{rooted} Main", elsewhere), rooted),
            ("by a parent that passes its own argument 0",
             lambda: self.spawn(exe, '"My App" Main', cwd=elsewhere), "My App"),
        ]
        for what, start, argument0 in cases:
            with self.subTest(what):
                result = start()
                self.assertEqual(result.code, 1, result)
                self.assertEqual(result.lines[1], f"[Launcher]\t Arg[0]={argument0}")
                self.assertIn("[Launcher] App Name = Demo", result.lines)
                self.assertIn(f"[Launcher] ExePath is {to_windows_path(exe)}", result.lines)
                self.assertIn(f"[Launcher] Master folder is {to_windows_path(self.dir / 'Tool')}", result.lines)

    def test_relative_argument0_and_forward_slashes(self):
        exe = self.place("Tool/jre/bin/run.exe", tail_bytes())
        result = self.spawn(exe, "jre/bin/run.exe", cwd=self.dir / "Tool")
        tool = to_windows_path(self.dir / "Tool")
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[1], "[Launcher]\t Arg[0]=jre/bin/run.exe")
        self.assertIn(f"[Launcher] ExePath is {tool}\\jre\\bin\\run.exe", result.lines)
        self.assertEqual(result.lines[-2:], [f"[Launcher] JRE path is {tool}\\jre", NO_CLASS])

    def test_command_line_is_split_by_the_c_runtimes_documented_rules(self):
        # Lines on which msvcrt versions (and Wine's) disagree: the launcher's
        # own splitter gives the documented result under every one of them.
        exe = self.place("Tool/launch/run.exe", tail_bytes())
        command_line = '"run.exe" "a""b c" d "C:\\Program Files\\\\" "" x\\"y e\\\\\\"f\tt "open \tend'
        result = self.spawn(exe, command_line, cwd=self.dir / "Tool" / "launch")
        self.assertEqual(result.code, 1, result)
        arguments = ["run.exe", 'a"b c', "d", "C:\\Program Files\\", "", 'x"y', 'e\\"f', "t", "open \tend"]
        expected = [f"[Launcher]\t Arg[{i}]={a}" for i, a in enumerate(arguments)]
        self.assertEqual(result.lines[1:len(expected) + 2], expected + ["[Launcher] Found tail marker"])

    def test_override_file_is_read_in_text_mode(self):
        cases = [
            (b"std\r\n", "JRE name overridden to std", "std\n"),
            (b"std\x1aignored", "JRE name overridden to std", "std"),
            (b"-", "Ignoring JRE name -, using ", ""),
            (b"std\0gpu", "JRE name overridden to std", "std"),
        ]
        for content, line, name in cases:
            with self.subTest(content=content):
                exe = self.place("Tool/launch/run.exe", tail_bytes())
                self.mkdir("Tool/rt-std-17-full")
                self.mkdir("Tool/x--5-y")
                self.write("Tool/BrindleApps/JreNameOverride", content)
                result = self.run_launcher(exe)
                self.assertIn(line, result.lines, result)
                # A name that ends in a line feed matches no folder.
                if name == "std\n":
                    self.assertEqual(result.lines[-1],
                                     f"[Launcher] [ERROR] No JRE runtime found in {to_windows_path(self.dir / 'Tool')}")
                elif name == "std":
                    self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-full", result.lines)
                else:
                    self.assertIn("[Launcher] Located existing JRE runtime = x--5-y", result.lines)


if __name__ == "__main__":
    unittest.main()
