"""A bundle of the Linux launcher starts wherever it is put and from wherever
it is called: start.sh passes only the application's arguments, the start
file gives the JVM options, the class path relative to the master folder and
the main class, and <APPDIR> names the master folder. The application under a
Cyrillic and then a CJK folder, Maven (--version) and Ant (-version) from
another folder, on the machine's JDK."""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

from harness import VM_SANITIZER_OPTIONS, find_jdk, host_build, run_native
from start_anywhere_cases import (ARGUMENT, CJK, CYRILLIC, TOOL_CASES, app_lines, compile_notes, expected_notes_lines,
                                  move, notes_bundle, stand_in_runtime, tool_lines, tools_installed)

LAUNCHER = host_build() / "launcher"
RUNTIME_FOLDER = "rt-std-17-full"


def complete_runtime(dist: Path):
    """The bundle's stand-in runtime becomes the machine's JDK: its lib and conf as links
    (HotSpot takes its home from its library's real path)."""
    runtime = dist / RUNTIME_FOLDER
    shutil.rmtree(runtime / "lib")
    jdk = find_jdk()
    (runtime / "lib").symlink_to(jdk / "lib")
    (runtime / "conf").symlink_to(jdk / "conf")


class StartAnywhere(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp(prefix="launcher-anywhere-"))
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        cls.runtime = stand_in_runtime(cls.dir / "runtime", "lib/server/libjvm.so", b"stand-in")
        cls.elsewhere = cls.dir / "elsewhere"
        cls.elsewhere.mkdir()

    def start(self, script: Path, args):
        return run_native(script, args, cwd=self.elsewhere, env=VM_SANITIZER_OPTIONS)

    def test_the_application_under_a_cyrillic_then_a_cjk_folder(self):
        jar = compile_notes(self.dir / "jars")
        dist = notes_bundle(LAUNCHER, self.dir / "notes", self.runtime, jar, False)
        complete_runtime(dist)
        for name in (CYRILLIC, CJK):
            with self.subTest(folder=name):
                dist = move(dist, self.dir / name / "Notes")
                result = self.start(dist / "start.sh", [ARGUMENT])
                self.assertEqual(result.code, 0, result)
                self.assertEqual(app_lines(result.stdout.decode("utf-8").splitlines()),
                                 expected_notes_lines([ARGUMENT], self.elsewhere))

    @unittest.skipUnless(tools_installed(), "Debian's maven and ant are not installed (scripts/setup installs them)")
    def test_maven_and_ant_from_another_folder(self):
        for name, make, args, version_line in TOOL_CASES:
            with self.subTest(name):
                dist = make(LAUNCHER, self.dir / name, self.runtime, False, ["--log", "none"])
                complete_runtime(dist)
                result = self.start(dist / "start.sh", args)
                self.assertEqual(result.code, 0, result)
                lines = tool_lines(result.stdout)
                # With the log sent nowhere, standard output is the tool's alone.
                self.assertTrue(lines and lines[0].startswith(version_line), result)
                self.assertFalse([line for line in lines if line.startswith("+")], result)
                if name == "maven":
                    self.assertIn(f"Maven home: {os.path.realpath(dist)}/app/maven", lines)


if __name__ == "__main__":
    unittest.main()
