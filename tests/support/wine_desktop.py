"""A Wine prefix whose desktop draws on a virtual X display of its own, for
the suites whose programs show windows (a message box, an installer's wizard).

Windows has its desktop from the start; Wine's desktop process (explorer.exe)
is started by the first program of a server that needs it, takes its display
from that program's environment and loads the display's driver as it comes
up. A server whose services were started without DISPLAY has a desktop with
no driver, and so has a program that asks for the desktop while it is still
starting (slow under load): neither can ever make a window. So the server is
started here with DISPLAY set, before any program of the prefix runs, and the
suite's programs wait until a probe can make a window, with the server
started again when its desktop came up without the driver."""

import os
import subprocess
import time
from pathlib import Path

import x_display
from harness import WINE_RUN, win32_build

# Makes a window that is never shown: exit 0 when it could (tests/integration).
PROBE = win32_build() / "message_window.exe"

STARTS = 3


def unavailable() -> str:
    """Why no such prefix can be had on this machine, or "" when it can."""
    if not x_display.available():
        return "no Xvfb, xwininfo, import or libXtst (scripts/setup installs them)"
    if not PROBE.exists():
        return f"the window probe {PROBE} is not built"
    return ""


class WineDesktop:
    """A display (Xvfb), and a wineserver for `prefix` whose desktop has it.
    `env` is the environment for the prefix's programs; close() stops both."""

    def __init__(self, prefix: Path):
        self.prefix = Path(prefix)
        self.display = x_display.Display()
        self.env = dict(os.environ, DISPLAY=self.display.name, LAUNCHER_WINEPREFIX=str(self.prefix))
        try:
            self.start()
        except BaseException:
            self.close()
            raise

    def start(self):
        for _ in range(STARTS):
            started = self.server("--start-server")
            if started.returncode != 0:
                raise AssertionError("wine-run --start-server failed: " + started.stdout.decode(errors="replace"))
            if self.window_can_be_made(30):
                return
            self.server("--stop-server")
        log = self.prefix / "wineserver.log"
        tail = log.read_text(errors="replace")[-2000:] if log.exists() else "(no server log)"
        raise AssertionError(f"Wine's desktop in {self.prefix} never came up on the display {self.display.name} "
                             f"after {STARTS} starts; the server's log ends:\n{tail}")

    def server(self, action):
        return subprocess.run([str(WINE_RUN), action], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)

    def window_can_be_made(self, seconds) -> bool:
        deadline = time.monotonic() + seconds
        while True:
            probe = subprocess.run([str(WINE_RUN), str(PROBE), "desktop"], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
            if probe.returncode == 0:
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.5)

    def close(self):
        try:
            self.server("--stop-server")
        finally:
            self.display.close()
