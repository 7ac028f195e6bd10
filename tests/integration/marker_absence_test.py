"""No built program may hold a copy of the tail marker: the launcher's scan
stops at the first copy in its file, and the packaging tool must not carry one
into what it copies."""

import os
import unittest
from pathlib import Path

from harness import MARKER, host_build, win32_build


def built_programs(build: Path):
    for folder in [build, build / "testvm"]:
        if not folder.is_dir():
            continue
        for entry in sorted(folder.iterdir()):
            if entry.is_file() and (entry.suffix in (".exe", ".dll") or os.access(entry, os.X_OK)):
                yield entry


class MarkerAbsence(unittest.TestCase):
    def test_no_built_program_holds_the_marker(self):
        build = win32_build() if os.environ.get("LAUNCHER_WIN32_BUILD") else host_build()
        programs = list(built_programs(build))
        names = {p.name for p in programs}
        self.assertTrue({"launcher", "launcher.exe"} & names, f"no launcher among {names}")
        for program in programs:
            with self.subTest(program=program.name):
                self.assertNotIn(MARKER, program.read_bytes())


if __name__ == "__main__":
    unittest.main()
