"""The message box of a failed launch under Wine, on a screen of its own
(Xvfb): the launcher started without standard handles, as Explorer or a
shortcut starts it, shows what went wrong; the box is read through the window
list, as a user would see it, and seen on a screenshot of the screen."""

import subprocess
import unittest

import wine_desktop
from harness import WINE_RUN, Fixture, tail_bytes, to_windows_path, win32_build

LAUNCHER = win32_build() / "launcher.exe"
SPAWN = win32_build() / "spawn.exe"
MESSAGE_WINDOW = wine_desktop.PROBE
# A prefix of its own, whose desktop is started on the test's screen; it stays
# in the build for later runs, as making one takes seconds.
PREFIX = win32_build() / "xvfb-prefix"


def read_ppm(data: bytes):
    """(width, height, pixels) of a binary PPM (P6, 8 bits) image."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"not an 8-bit P6 image: {fields}")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


class FailureNotice(Fixture):
    def setUp(self):
        super().setUp()
        reason = wine_desktop.unavailable()
        if reason:
            self.skipTest(reason)
        desktop = wine_desktop.WineDesktop(PREFIX)
        self.addCleanup(desktop.close)
        self.display = desktop.display.name
        self.env = desktop.env

    def helper(self, *args, timeout=180):
        return subprocess.run([str(WINE_RUN), str(MESSAGE_WINDOW), *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)

    def screenshot_colours(self, rect):
        """The number of distinct colours inside `rect` on a screenshot of the whole screen."""
        shot = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(shot.returncode, 0, shot.stderr)
        width, _, pixels = read_ppm(shot.stdout)
        left, top, right, bottom = rect
        colours = set()
        for y in range(max(top, 0), bottom):
            row = pixels[(y * width + max(left, 0)) * 3:(y * width + right) * 3]
            colours.update(row[i:i + 3] for i in range(0, len(row), 3))
        return len(colours)

    def test_a_launch_without_standard_output_shows_its_failure(self):
        cases = [
            # (what, tail, title, step, the log's last line)
            ("no runtime beside it", tail_bytes(["Demo App"]), "Demo App",
             "No Java runtime was found beside the application.",
             f"[Launcher] [ERROR] No JRE runtime found in {to_windows_path(self.dir / 'Tool')}"),
            ("no tail in its file", b"", "run.exe",
             "The launcher could not read the settings stored in its own file.", "Could not find marker: Tail"),
        ]
        for what, tail, title, step, last_line in cases:
            with self.subTest(what):
                exe = self.place_launcher(LAUNCHER, "Tool/launch/run.exe", tail)
                launch = subprocess.Popen([str(WINE_RUN), str(SPAWN), "nostdout", to_windows_path(exe), "run.exe Main"],
                                          env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(launch.kill)
                read = self.helper("read", title, "120")
                output = read.stdout.decode("utf-8", "replace").splitlines()
                self.assertEqual(read.returncode, 0, f"no window captioned {title!r} ({read.stderr!r}); the launch "
                                 + ("still runs" if launch.poll() is None else f"ended with {launch.returncode}"))
                self.assertEqual(output[0], f"title: {title}")
                texts = [line[len("text: "):] for line in output if line.startswith("text: ")]
                self.assertIn(step, texts)
                self.assertIn(last_line, texts)
                rect = [int(value) for value in output[1][len("rect: "):].split()]
                # A box drawn on the screen: a frame, its text, an icon and a button, not one plain colour.
                self.assertGreater(self.screenshot_colours(rect), 3)
                self.assertEqual(self.helper("dismiss", title).returncode, 0)
                out, _ = launch.communicate(timeout=60)
                self.assertEqual(launch.returncode, 1)
                # The launcher had no output to write its lines to.
                self.assertEqual(out, b"")


if __name__ == "__main__":
    unittest.main()
