"""What the tests' Wine leaves outside its prefix: nothing. A new prefix made
through scripts/wine-run, and a program in it that puts shortcuts on the
desktop and in the Start menu and a file in the documents folder, leave the
home folder (one of the test's own, with a desktop folder of the kind Wine
links to) as it was: Wine's menu builder is off and the prefix's shell
folders are folders of its own."""

import os
import shutil
import subprocess
import unittest

from harness import WINE_RUN, Fixture, wine_available


def files_under(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))


@unittest.skipUnless(wine_available(), "Wine or the Windows build is missing")
@unittest.skipUnless(shutil.which("makensis"), "makensis is not installed (scripts/setup installs nsis)")
class PrefixStaysInside(Fixture):
    def test_shortcuts_and_documents_stay_in_the_prefix(self):
        home = self.mkdir("home")
        (home / "Desktop").mkdir()
        (home / "Documents").mkdir()
        self.write("home/.config/user-dirs.dirs",
                   b'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/Documents"\n')
        before = files_under(home)
        prefix = self.dir / "prefix"
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_DATA_HOME=str(home / ".local" / "share"), XDG_CACHE_HOME=str(home / ".cache"),
                   LAUNCHER_WINEPREFIX=str(prefix))
        for variable in ["DISPLAY", "WAYLAND_DISPLAY"]:
            env.pop(variable, None)
        self.addCleanup(subprocess.run, [str(WINE_RUN), "--stop-server"], env=env, timeout=120)

        script = self.write("shortcuts.nsi", (
            'Unicode true\nRequestExecutionLevel user\nSilentInstall silent\n'
            f'OutFile "{self.dir / "shortcuts.exe"}"\n'
            'Section\n'
            '  CreateShortcut "$DESKTOP\\Probe.lnk" "$WINDIR\\notepad.exe"\n'
            '  CreateDirectory "$SMPROGRAMS\\Probe"\n'
            '  CreateShortcut "$SMPROGRAMS\\Probe\\Probe.lnk" "$WINDIR\\notepad.exe"\n'
            '  FileOpen $0 "$DOCUMENTS\\probe.txt" w\n  FileWrite $0 "written"\n  FileClose $0\n'
            'SectionEnd\n').encode())
        subprocess.run(["makensis", "-V1", "-NOCONFIG", str(script)], check=True, stdout=subprocess.DEVNULL,
                       timeout=120)
        ran = subprocess.run([str(WINE_RUN), str(self.dir / "shortcuts.exe")], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        self.assertEqual(ran.returncode, 0, ran.stdout)
        # Every process of the prefix ended, a menu builder started for a shortcut among them.
        subprocess.run([str(WINE_RUN), "--stop-server"], env=env, timeout=120)

        self.assertEqual(files_under(home), before)
        users = prefix / "drive_c" / "users"
        links = [str(path.relative_to(users)) for path in users.rglob("*") if path.is_symlink()]
        self.assertEqual(links, [])
        user = [folder for folder in users.iterdir() if folder.name != "Public"]
        self.assertEqual(len(user), 1, user)
        self.assertTrue((user[0] / "Desktop" / "Probe.lnk").is_file())
        self.assertEqual((user[0] / "Documents" / "probe.txt").read_text(), "written")
        start_menu = user[0] / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs"
        self.assertTrue((start_menu / "Probe" / "Probe.lnk").is_file())


if __name__ == "__main__":
    unittest.main()
