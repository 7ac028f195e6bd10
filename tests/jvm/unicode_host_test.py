"""Text beyond ASCII through the Linux launcher into the machine's OpenJDK:
every argument, the main class and the options reach main with the code units
that `java` itself gives them, from folders named outside ASCII."""

import shutil
import tempfile
import unittest
from pathlib import Path

from harness import VM_SANITIZER_OPTIONS, Fixture, find_jdk, host_build, run_native, tail_bytes
from java_fixtures import JAVA_LOCALE
from unicode_cases import ARGUMENTS, JAPANESE, MAIN_CLASS, PROGRAMS, USER, compile_units_fixture, unit_list

LAUNCHER = host_build() / "launcher"

# Bytes that are not UTF-8: a stray byte, a cut sequence, a Latin-1 e acute,
# a cut four-byte sequence at the end.
INVALID = [b"a\xffb", b"\xe2\x82A", b"Caf\xe9", b"x\xf0\x9f\x98"]

# Java decodes its command line in the locale's encoding; the launcher does not care.
UTF8_LOCALE = {**JAVA_LOCALE, **VM_SANITIZER_OPTIONS}


def app_lines(result):
    return [line for line in result.lines if line.startswith("app: ")]


def logged(argument) -> str:
    """The Linux log writes an argument's own bytes, read here as Latin-1."""
    data = argument if isinstance(argument, bytes) else argument.encode("utf-8")
    return data.decode("latin-1")


class LinuxUnicode(Fixture):
    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        cls.build = Path(tempfile.mkdtemp(prefix="launcher-unicode-"))
        compile_units_fixture(cls.build)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build, True)

    def work(self, name):
        """A current directory holding the jars at relative paths."""
        jars = self.mkdir(f"{name}/jars")
        for jar in ("app.jar", "lib.jar"):
            shutil.copyfile(self.build / jar, jars / jar)
        return self.dir / name

    def bin_runtime(self, folder):
        """The JDK as a runtime folder with the launcher in its bin folder."""
        runtime = self.mkdir(folder)
        for entry in self.jdk.iterdir():
            if entry.name != "bin":
                (runtime / entry.name).symlink_to(entry)
        return self.place_launcher(LAUNCHER, f"{folder}/bin/launcher", tail_bytes(["Demo"]))

    def both(self, exe, options, args, cwd):
        """The launcher's run and java's run of the same main with the same arguments."""
        launched = run_native(exe, options + ["-cp", "jars/app.jar:jars/lib.jar", MAIN_CLASS] + args, cwd=cwd,
                              env=UTF8_LOCALE)
        java = run_native(self.jdk / "bin" / "java", options + ["-cp", "jars/app.jar:jars/lib.jar", MAIN_CLASS] + args,
                          cwd=cwd, env=UTF8_LOCALE)
        self.assertEqual(launched.code, 0, launched)
        self.assertEqual(java.code, 0, java)
        return launched, java

    def test_arguments_reach_main_with_the_code_units_java_gives_them(self):
        exe = self.bin_runtime("jdk")
        texts = [text for _, text in ARGUMENTS]
        launched, java = self.both(exe, [], texts + INVALID, self.work("work"))
        self.assertEqual(app_lines(launched), app_lines(java))
        lines = app_lines(launched)
        self.assertEqual(lines[0], f"app: {len(texts) + len(INVALID)} arguments")
        for i, (name, text) in enumerate(ARGUMENTS):
            with self.subTest(name):
                self.assertEqual(lines[1 + i], f"app: argument {i} = {unit_list(text)}")
                self.assertIn(f"[Launcher]\t Arg[{i + 4}]={logged(text)}", launched.lines)
        # Each ill-formed part is one U+FFFD, as java decodes it.
        self.assertEqual(lines[1 + len(texts)], f"app: argument {len(texts)} = U+0061 U+FFFD U+0062")
        for i, data in enumerate(INVALID):
            self.assertIn(f"[Launcher]\t Arg[{len(texts) + i + 4}]={logged(data)}", launched.lines)
        self.assertIn(f"[JNILauncher] Searching for clazz {logged(MAIN_CLASS.replace('.', '/'))}", launched.lines)

    def test_folders_outside_ascii(self):
        (self.mkdir(f"{PROGRAMS}/Tool") / "rt-std-17-full").symlink_to(self.jdk)
        self.write(f"{PROGRAMS}/Tool/BrindleApps/JreNameOverride", b"std")
        cases = [
            ("master folder under " + PROGRAMS, self.place_launcher(LAUNCHER, f"{PROGRAMS}/Tool/launch/launcher",
                                                                     tail_bytes(["Demo"])),
             self.dir / PROGRAMS / "Tool"),
            ("bin folder under " + JAPANESE, self.bin_runtime(f"{JAPANESE}/jdk"), self.dir / JAPANESE),
        ]
        for name, exe, master in cases:
            with self.subTest(name):
                work = self.work(f"{USER}-{len(name)}")
                launched, java = self.both(exe, [], [USER], work)
                self.assertEqual(app_lines(launched), app_lines(java))
                self.assertIn(f"app: user.dir = {unit_list(str(work))}", app_lines(launched))
                self.assertIn("app: helper from the second jar", app_lines(launched))
                self.assertIn(f"[Launcher] Master folder is {logged(str(master))}", launched.lines)
                self.assertEqual(launched.lines[-1], "[JNILauncher] Done!")

    def test_options_reach_the_vm_unchanged(self):
        exe = self.bin_runtime("jdk")
        option = "-Dx=\u0151\U0001F600\uff02"
        launched, java = self.both(exe, [option], [], self.work("work"))
        self.assertEqual(app_lines(launched), app_lines(java))
        self.assertIn("app: x = U+0151 U+D83D U+DE00 U+FF02", app_lines(launched))
        self.assertIn(f"[JNILaunch] JNI Option 1={logged(option)}", launched.lines)
        self.assertEqual([line for line in launched.lines if "[WARNING]" in line], [])


if __name__ == "__main__":
    unittest.main()
