"""launcher.exe under Wine running a real HotSpot through the bridge."""

import shutil
import tempfile
import unittest
from pathlib import Path

from harness import Fixture, tail_bytes, win32_build
from hotspot_runtime import compile_jars, make_runtime_folder, run_hotspot

LAUNCHER = win32_build() / "launcher.exe"

SOURCES = {
    "app/Hello.java": """
package app;
public class Hello {
    public static void main(String[] args) {
        System.out.println("app: hello from " + System.getProperty("java.vm.name") + " with " + String.join(",", args));
    }
}
""",
}


class HotSpotLaunch(Fixture):
    @classmethod
    def setUpClass(cls):
        cls.jars = Path(tempfile.mkdtemp(prefix="launcher-hotspot-"))
        compile_jars(SOURCES, cls.jars, {"app.jar": "app"})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.jars, True)

    def test_hello_world(self):
        make_runtime_folder(self.dir / "rt")
        exe = self.place_launcher(LAUNCHER, "rt/bin/run.exe", tail_bytes(["Demo", "1.0"]))
        shutil.copyfile(self.jars / "app.jar", self.mkdir("work") / "app.jar")
        result = run_hotspot(exe, ["-cp", "app.jar", "app.Hello", "one", "two"], cwd=self.dir / "work")
        self.assertEqual(result.code, 0, result)
        self.assertIn("app: hello from OpenJDK Server VM with one,two", result.lines)
        self.assertEqual(result.lines[-1], "[JNILauncher] Done!")


if __name__ == "__main__":
    unittest.main()
