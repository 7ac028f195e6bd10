"""Text beyond ASCII through the Windows launcher under Wine (ANSI code page
1252), against the test VM: arguments from the wide command line, folders
outside the code page, the log in the code page without best-fit mapping and
the VM options in it, each loss reported; and the argument table once more on
a real HotSpot through the bridge, whose Java main prints its code units."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import Fixture, run_wine, tail_bytes, to_windows_path, win32_build
from hotspot_runtime import make_runtime_folder, run_wine_to_files
from unicode_cases import (ARGUMENTS, JAPANESE, MAIN_CLASS, PROGRAMS, USER, compile_units_fixture,
                           quoted_command_line, unit_list, utf16_units)

LAUNCHER = win32_build() / "launcher.exe"
SPAWN = win32_build() / "spawn.exe"
TEST_VM = win32_build() / "testvm" / "jvm.dll"


def shown(text: str) -> str:
    """A string the test VM received as modified UTF-8, as it prints it."""
    return text if text.isascii() else f"<{unit_list(text)}>"


def in_log(text: str) -> str:
    """The launcher's log line for a text: code page 1252, "?" for each
    character outside it (never a best-fit look-alike), read as Latin-1."""
    return text.encode("cp1252", "replace").decode("latin-1")


def in_utf8(text: str) -> str:
    """A test VM line that prints a folder (UTF-8), read as Latin-1."""
    return text.encode("utf-8").decode("latin-1")


class WindowsUnicode(Fixture):
    def runtime(self, folder):
        """The test VM as the server library of the runtime folder `folder`."""
        self.mkdir(f"{folder}/bin/server")
        shutil.copyfile(TEST_VM, self.dir / folder / "bin" / "server" / "jvm.dll")

    def work(self, name="work"):
        work = self.mkdir(name)
        (work / "app.jar").write_bytes(b"PK\5\6" + b"\0" * 18)
        return work

    def test_arguments_and_main_class_reach_main_with_their_code_units(self):
        self.runtime("rt")
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo"]))
        texts = [text for _, text in ARGUMENTS]
        # The exact command line a file association gives: each argument in quotes.
        command_line = quoted_command_line([to_windows_path(exe), MAIN_CLASS] + texts)
        result = run_wine(SPAWN, ["run", to_windows_path(exe), command_line], cwd=self.work())
        self.assertEqual(result.code, 0, result)
        self.assertIn(f"[Launcher]\t Arg[1]={in_log(MAIN_CLASS)}", result.lines)
        self.assertIn("[TestVM] FindClass " + shown(MAIN_CLASS.replace(".", "/")), result.lines)
        self.assertIn(f"[TestVM] main called with {len(texts)} arguments", result.lines)
        for i, (name, text) in enumerate(ARGUMENTS):
            with self.subTest(name):
                self.assertIn(f"[Launcher]\t Arg[{i + 2}]={in_log(text)}", result.lines)
                self.assertIn(f"[JNILauncher] Set argument {i} to {in_log(text)}", result.lines)
                self.assertIn(f"[TestVM] main argument {i} = {shown(text)}", result.lines)

    def test_lone_surrogate_in_the_command_line_reaches_main_as_the_replacement_character(self):
        self.runtime("rt")
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo"]))
        units = utf16_units(f'"{to_windows_path(exe)}" demo.Main ') + [0x61, 0xD800, 0x62, 0x20, 0xDE00]
        result = run_wine(SPAWN, ["run16", to_windows_path(exe), "".join(f"{u:04X}" for u in units)],
                          cwd=self.work())
        self.assertEqual(result.code, 0, result)
        self.assertIn("[Launcher]\t Arg[2]=a?b", result.lines)
        self.assertIn("[Launcher]\t Arg[3]=?", result.lines)
        self.assertIn("[TestVM] main argument 0 = <U+0061 U+FFFD U+0062>", result.lines)
        self.assertIn("[TestVM] main argument 1 = <U+FFFD>", result.lines)

    def test_tail_fields_in_the_log_as_utf8_or_in_the_code_page_itself(self):
        self.runtime("rt")
        fields = ["Caf\u00e9".encode("utf-8"), "Caf\u00e9".encode("cp1252"), "\u0151".encode("utf-8")]
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(fields))
        result = run_wine(exe, [], cwd=self.work())
        # UTF-8 is written in the code page; bytes that are not UTF-8 as they are.
        self.assertIn("[Launcher] App Name = Caf\u00e9", result.lines)
        self.assertIn("[Launcher] App Version = Caf\u00e9", result.lines)
        self.assertIn("[Launcher] JRE Version = ?", result.lines)

    def test_folders_outside_the_code_page(self):
        cases = [
            # name, launcher, runtime folder, override file
            ("master folder under " + PROGRAMS, f"{PROGRAMS}/Tool/launch/run.exe", f"{PROGRAMS}/Tool/rt-std-17-full",
             f"{PROGRAMS}/Tool/BrindleApps/JreNameOverride"),
            ("bin folder under " + JAPANESE, f"{JAPANESE}/rt/bin/run.exe", f"{JAPANESE}/rt", None),
        ]
        for name, launcher, runtime, override in cases:
            with self.subTest(name):
                self.runtime(runtime)
                if override:
                    self.write(override, b"std")
                exe = self.place_launcher(LAUNCHER, launcher, tail_bytes(["Demo"]))
                work = self.work(f"{USER}-{len(runtime)}")
                args = ["-Dtestvm.classpath=check", "-cp", "app.jar;missing.jar", "demo.Main", USER]
                result = run_wine(exe, args, cwd=work)
                self.assertEqual(result.code, 0, result)
                bin_folder = to_windows_path(self.dir / runtime / "bin")
                self.assertIn(f"[Launcher] ExePath is {in_log(to_windows_path(exe))}", result.lines)
                self.assertIn(f"[Launcher] JRE path is {in_log(to_windows_path(self.dir / runtime))}", result.lines)
                self.assertIn(f"[Extractor] Successfully loaded DLL ({in_log(bin_folder)}\\server\\jvm.dll). "
                              "JVM looks good.", result.lines)
                self.assertIn("[TestVM] loaded with current directory " + in_utf8(bin_folder), result.lines)
                # The caller's current directory is back before the VM is
                # created, and the relative class path resolves against it.
                self.assertIn("[TestVM] current directory at creation: " + in_utf8(to_windows_path(work)),
                              result.lines)
                self.assertIn("[TestVM] class path entry 0 is a file", result.lines)
                self.assertIn("[TestVM] class path entry 1 is missing", result.lines)
                self.assertIn(f"[TestVM] main argument 0 = {shown(USER)}", result.lines)
                self.assertEqual(result.lines[-1], "[JNILauncher] Done!")

    def test_a_vm_library_path_within_max_path_units_but_not_its_bytes_in_code_page_932(self):
        """Under code page 932 each Japanese character takes two bytes: a VM
        library path of fewer than MAX_PATH UTF-16 units but more than
        MAX_PATH bytes would reach the VM cut (HotSpot reads its own path
        with GetModuleFileNameA into MAX_PATH), so it is loaded by its short
        form, which the VM reads whole."""
        locales = Path(tempfile.mkdtemp(prefix="launcher-locale-"))
        self.addCleanup(shutil.rmtree, locales, True)
        made = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", str(locales / "ja_JP.UTF-8")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertTrue((locales / "ja_JP.UTF-8").is_dir(), made.stdout)
        suffix = "\\rt\\bin\\server\\jvm.dll"
        # Two folders, as Linux takes no name over 255 bytes (UTF-8 has three for each).
        characters = 172 - len(to_windows_path(self.dir)) - 2 - len(suffix)
        names = [(JAPANESE * 100)[:characters // 2], (JAPANESE * 100)[:characters - characters // 2]]
        folder = "/".join(names)
        library = f"{to_windows_path(self.dir)}\\{names[0]}\\{names[1]}{suffix}"
        self.assertEqual((len(library), len(library.encode("cp932"))), (172, 172 + characters))
        self.assertGreater(len(library.encode("cp932")), 260)
        self.runtime(f"{folder}/rt")
        exe = self.place_launcher(LAUNCHER, f"{folder}/rt/bin/run.exe", tail_bytes(["Demo"]))
        result = run_wine(exe, ["-Dtestvm.home=check", "-cp", "app.jar", "demo.Main"], cwd=self.work(),
                          env={"LAUNCHER_WINE_LOCALE": "ja_JP.UTF-8", "LOCPATH": str(locales)})
        self.assertEqual(result.code, 0, result)
        in_932 = library.encode("cp932").decode("latin-1")
        shortened = [line for line in result.lines if line.startswith(f"[Utils] Short path of {in_932} is ")]
        self.assertEqual(len(shortened), 1, result)
        short = shortened[0].split(" is ")[-1]
        self.assertTrue(short.isascii() and len(short) < 260, short)
        self.assertIn(f"[TestVM] own narrow path {short} names the library", result.lines)

    def test_a_start_file_in_a_folder_outside_the_code_page_reaches_the_vm_by_short_paths(self):
        """The start file names the application's own folder: relative entries
        and the token resolve there, from wherever the caller stands, and each
        path the VM reads in the code page (its own module path, from which
        HotSpot finds its home; the class path; the token's folder) is its
        short form, which Wine makes ASCII."""
        for folder in (PROGRAMS, JAPANESE):
            with self.subTest(folder):
                tool = f"{folder}/Tool"
                self.runtime(f"{tool}/rt-std-17-full")
                self.write(f"{tool}/BrindleApps/JreNameOverride", b"std")
                self.write(f"{tool}/app.jar", b"PK\5\6" + b"\0" * 18)
                self.write(f"{tool}/lib/util.jar", b"PK\5\6" + b"\0" * 18)
                start = ["-Dtestvm.classpath=check", "-Dtestvm.home=check", "-Dapp.home=<APPDIR>", "-cp",
                         "app.jar;lib/*", "demo.Main"]
                self.write(f"{tool}/BrindleApps/StartArguments", "\r\n".join(start).encode() + b"\r\n")
                exe = self.place_launcher(LAUNCHER, f"{tool}/launch/run.exe", tail_bytes(["Demo"]))
                work = self.work(f"{USER}-{len(folder)}")
                result = run_wine(exe, [USER, "-Dz=<APPDIR>"], cwd=work)
                self.assertEqual(result.code, 0, result)
                master = to_windows_path(self.dir / tool)
                start_file = f"{master}\\BrindleApps\\StartArguments"
                at = result.lines.index(f"[Launcher] Master folder is {in_log(master)}")
                self.assertEqual(result.lines[at + 1:at + 2 + len(start)], [
                    f"[Launcher] Start arguments from {in_log(start_file)}",
                    *(f"[Launcher]\t StartArg[{i}]={a}" for i, a in enumerate(start))])
                shortened = [line for line in result.lines if line.startswith("[Utils] Short path of ")]
                self.assertIn(f"[Utils] Short path of {in_log(master)} is ", "\n".join(shortened))
                for line in shortened:
                    self.assertTrue(line.split(" is ")[-1].isascii(), line)
                self.assertFalse([line for line in result.lines if "[WARNING]" in line])
                short_master = [line for line in shortened if line.startswith(f"[Utils] Short path of {in_log(master)} is ")]
                short_master = short_master[0].split(" is ")[-1]
                self.assertIn(f"[TestVM] option 3 = -Dapp.home={short_master} (extraInfo null)", result.lines)
                self.assertTrue(any(line.startswith("[TestVM] own narrow path ") and
                                    line.endswith("\\server\\jvm.dll names the library") for line in result.lines),
                                result.lines)
                self.assertIn("[TestVM] class path entry 0 is a file", result.lines)
                self.assertIn("[TestVM] class path entry 1 is a file", result.lines)
                # The caller's folder stays the current one (user.dir).
                self.assertIn("[TestVM] current directory at creation: " + in_utf8(to_windows_path(work)),
                              result.lines)
                # The command line's arguments follow the file's, the token in them untouched.
                self.assertIn(f"[TestVM] main argument 0 = {shown(USER)}", result.lines)
                self.assertIn("[TestVM] main argument 1 = -Dz=<APPDIR>", result.lines)
                self.assertEqual(result.lines[-1], "[JNILauncher] Done!")

    def test_a_class_path_outside_the_code_page_on_the_command_line_takes_its_short_form(self):
        self.runtime("rt")
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo"]))
        work = self.work()
        jar = self.write(f"{USER}/app.jar", b"PK\5\6" + b"\0" * 18)
        long_form = to_windows_path(jar)
        result = run_wine(exe, ["-Dtestvm.classpath=check", "-cp", long_form, "demo.Main"], cwd=work)
        self.assertEqual(result.code, 0, result)
        shortened = [line for line in result.lines if line.startswith(f"[Utils] Short path of {in_log(long_form)} is ")]
        self.assertEqual(len(shortened), 1, result.lines)
        short_form = shortened[0].split(" is ")[-1]
        self.assertTrue(short_form.isascii() and "~" in short_form, short_form)
        self.assertIn(f"[JNILaunch] CP Argument 0 = {short_form}", result.lines)
        self.assertIn("[TestVM] class path entry 0 is a file", result.lines)
        self.assertFalse([line for line in result.lines if "[WARNING]" in line])

    def test_options_reach_the_vm_in_the_code_page_with_a_warning_for_each_loss(self):
        self.runtime("rt")
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo"]))
        options = ["-Dx=\u0151", "-Dy=caf\u00e9", "-Dz=a\U0001F600b", "-Xmx64m", "-Dw=\uff02"]
        result = run_wine(exe, options + ["demo.Main"], cwd=self.work())
        self.assertEqual(result.code, 0, result)
        # No best-fit: o double acute is "?", not "o"; e acute is in the code page.
        received = ["-Dx=?", "-Dy=caf\u00e9", "-Dz=a?b", "-Xmx64m", "-Dw=?"]
        self.assertEqual([line for line in result.lines if line.startswith("[TestVM] option ")],
                         [f"[TestVM] option {i} = {o} (extraInfo null)" for i, o in enumerate(received)])
        lost = " holds characters outside the system code page; they reach the VM as ?: "
        self.assertEqual([line for line in result.lines if line.startswith("[JNILaunch] [WARNING]")],
                         [f"[JNILaunch] [WARNING] JVM option {i}{lost}{in_log(options[i])}" for i in (0, 2, 4)])
        self.assertEqual([line for line in result.lines if line.startswith("[JNILaunch] JNI Option")],
                         [f"[JNILaunch] JNI Option {i}={in_log(o)}" for i, o in enumerate(options)])


class HotSpotUnicode(Fixture):
    @classmethod
    def setUpClass(cls):
        cls.jars = Path(tempfile.mkdtemp(prefix="launcher-unicode-"))
        compile_units_fixture(cls.jars)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.jars, True)

    def test_arguments_main_class_and_options_reach_java_main(self):
        make_runtime_folder(self.dir / "rt")
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo"]))
        work = self.mkdir(USER)
        for jar in ("app.jar", "lib.jar"):
            shutil.copyfile(self.jars / jar, self.mkdir(f"{USER}/jars") / jar)
        texts = [text for _, text in ARGUMENTS]
        words = [to_windows_path(exe), "-Dx=\u0151\U0001F600\u00e9", "-cp", "jars\\app.jar;jars\\lib.jar",
                 MAIN_CLASS] + texts
        result = run_wine_to_files(SPAWN, ["run", to_windows_path(exe), quoted_command_line(words)], cwd=work)
        self.assertEqual(result.code, 0, result)
        app = [line for line in result.lines if line.startswith("app: ")]
        self.assertEqual(app[:len(texts) + 2], [f"app: {len(texts)} arguments"] + [
            f"app: argument {i} = {unit_list(text)}" for i, text in enumerate(texts)] + [
            # What the code page cannot hold arrives as "?", e acute as itself.
            "app: x = U+003F U+003F U+00E9"])
        self.assertIn("app: helper from the second jar", app)
        self.assertEqual(result.lines[-1], "[JNILauncher] Done!")


if __name__ == "__main__":
    unittest.main()
