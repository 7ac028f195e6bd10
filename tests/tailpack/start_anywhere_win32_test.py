"""An application installed by tailpack installer for a user whose name is
outside the code page starts under Wine on the real HotSpot of the
launcher's width, through the bridge, which finds its runtime as HotSpot on
Windows does (from its module path in the code page): installed with /D= into
C:\\users\\<Cyrillic name>\\AppData\\Local\\Programs\\<App>, it is started as
its Start-menu shortcut starts it (target, arguments and working folder from
the .lnk), bare from the user's Desktop folder, and through run.bat from
another folder; an argument with a blank, Cyrillic, Japanese and a character
beyond U+FFFF arrives whole, and user.dir is the caller's folder. Maven and
Ant distributions start from another folder through run.bat.

One installed copy serves the three starts. Its runtime folder is installed
with only the bridge; the suite then links the Linux runtime's lib and conf
into it, so that the installer never packs a whole runtime."""

import os
import shutil
import tempfile
import time
import unittest
from pathlib import Path

from harness import ROOT, to_windows_path, win32_build, windows_build
from hotspot_runtime import make_runtime_folder, run_wine_to_files
from shell_link import read_shell_link, split_command_line
from start_anywhere_cases import (ARGUMENT, CYRILLIC, TOOL_CASES, app_lines, compile_notes, expected_notes_lines,
                                  notes_bundle, stand_in_runtime, tool_lines, tools_installed)
from tailpack_tool import tailpack

LAUNCHER = win32_build() / "launcher.exe"
BRIDGE = win32_build() / "hotspot-bridge" / "jvm.dll.so"
PREFIX = Path(os.environ.get("LAUNCHER_WINEPREFIX", ROOT / "build" / "wineprefix"))
RUNTIME_FOLDER = "rt-std-17-full"
# One name and one user folder per build, so that the two Windows builds'
# suites may share the prefix and run side by side.
APP = f"Notes{windows_build().bits}"
USER_FOLDER = f"C:\\users\\{CYRILLIC}{windows_build().bits}"
INSTALL = f"{USER_FOLDER}\\AppData\\Local\\Programs\\{APP}"


def unix_path(windows: str) -> Path:
    """A C: path of the prefix as a file of this machine."""
    assert windows[:3].upper() == "C:\\", windows
    return PREFIX / "drive_c" / windows[3:].replace("\\", "/")


def start_menu_link() -> Path:
    """The installed shortcut in the Start menu of the prefix's user."""
    found = list((PREFIX / "drive_c" / "users").glob(
        f"*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/{APP}.lnk"))
    assert len(found) == 1, found
    return found[0]


def notes_lines(result):
    return app_lines(tool_lines(result.raw_stdout))


@unittest.skipUnless(shutil.which("makensis"), "makensis is not installed (scripts/setup installs nsis)")
class StartAnywhere(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp(prefix="launcher-anywhere-"))
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        cls.addClassCleanup(shutil.rmtree, unix_path(USER_FOLDER), True)
        cls.runtime = stand_in_runtime(cls.dir / "runtime", "bin/server/jvm.dll", BRIDGE.read_bytes())
        cls.elsewhere = cls.dir / "elsewhere"
        cls.elsewhere.mkdir()
        jar = compile_notes(cls.dir / "jars")
        dist = notes_bundle(LAUNCHER, cls.dir / "notes", cls.runtime, jar, True,
                            ["--app-name", APP, "--app-version", "1.0", "--launcher-name", "Notes.exe"])
        installer = cls.dir / "notes-setup.exe"
        proc = tailpack("installer", dist, installer, "--publisher", "Notes Works")
        assert proc.returncode == 0, proc.stderr
        shutil.rmtree(unix_path(INSTALL), True)
        installed = run_wine_to_files(installer, ["/S", f"/D={INSTALL}"])
        assert installed.code == 0, installed
        make_runtime_folder(unix_path(INSTALL) / RUNTIME_FOLDER, bridge=BRIDGE)
        (unix_path(USER_FOLDER) / "Desktop").mkdir(exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        # The uninstaller removes the shortcut and the programs-list entry; the
        # links added to the runtime folder go with the user's folder.
        uninstaller = unix_path(INSTALL) / "Uninstall.exe"
        if uninstaller.exists():
            run_wine_to_files(uninstaller, ["/S"])
            # Its copy in the temporary folder does the work and removes the uninstaller last.
            deadline = time.monotonic() + 60
            while uninstaller.exists() and time.monotonic() < deadline:
                time.sleep(0.1)

    def check_notes(self, result, folder: Path, arguments=(ARGUMENT,)):
        self.assertEqual(result.code, 0, result)
        self.assertEqual(notes_lines(result), expected_notes_lines(list(arguments), folder), result)
        self.assertEqual(result.lines[-1], "[JNILauncher] Done!", result)

    def test_as_the_start_menu_shortcut_starts_it(self):
        link = read_shell_link(start_menu_link().read_bytes())
        self.assertEqual(link["target"].lower(), f"{INSTALL}\\launch\\Notes.exe".lower())
        self.assertEqual(link.get("arguments", ""), "")
        folder = unix_path(link["working_dir"])
        # The argument as "Open with" or a file association appends it.
        result = run_wine_to_files(link["target"], split_command_line(link.get("arguments", "")) + [ARGUMENT],
                                   cwd=folder)
        self.check_notes(result, folder)

    def test_bare_from_the_desktop_folder(self):
        # As a double click starts it, then as a file dropped on it does.
        desktop = unix_path(USER_FOLDER) / "Desktop"
        launcher = f"{INSTALL}\\launch\\Notes.exe"
        self.check_notes(run_wine_to_files(launcher, [], cwd=desktop), desktop, [])
        self.check_notes(run_wine_to_files(launcher, [ARGUMENT], cwd=desktop), desktop)

    def test_through_run_bat_from_another_folder(self):
        result = run_wine_to_files("cmd", ["/c", f"{INSTALL}\\run.bat", ARGUMENT], cwd=self.elsewhere)
        self.check_notes(result, self.elsewhere)

    @unittest.skipUnless(tools_installed(), "Debian's maven and ant are not installed (scripts/setup installs them)")
    def test_maven_and_ant_from_another_folder(self):
        for name, make, args, version_line in TOOL_CASES:
            with self.subTest(name):
                dist = make(LAUNCHER, self.dir / name, self.runtime, True, ["--log", "none"])
                make_runtime_folder(dist / RUNTIME_FOLDER, bridge=BRIDGE)
                result = run_wine_to_files("cmd", ["/c", to_windows_path(dist / "run.bat"), *args],
                                           cwd=self.elsewhere)
                self.assertEqual(result.code, 0, result)
                lines = tool_lines(result.raw_stdout)
                # With the log sent nowhere, standard output is the tool's alone.
                self.assertTrue(lines and lines[0].startswith(version_line), result)
                self.assertFalse([line for line in lines if line.startswith("+")], result)


if __name__ == "__main__":
    unittest.main()
