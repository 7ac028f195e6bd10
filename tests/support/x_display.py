"""A virtual X display (Xvfb) for tests of programs with windows: the names
of its windows, keys typed as a user would (the XTest extension, through the
X libraries), and screenshots (ImageMagick's import)."""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import subprocess
import tempfile
import time


def available() -> bool:
    return all(shutil.which(tool) for tool in ["Xvfb", "xwininfo", "import"]) and bool(
        ctypes.util.find_library("Xtst"))


class Display:
    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        read, write = os.pipe()
        with tempfile.TemporaryFile() as errors:
            try:
                self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                                "-nolisten", "tcp"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=errors)
            finally:
                os.close(write)
            # The server writes its display's number once it accepts clients,
            # and again as it resets; a server that finds the pipe closed then
            # ends ("Cannot write display number"), so the pipe stays open as
            # long as the server runs. One that cannot start writes nothing and
            # ends, closing the pipe.
            self.numbers = read
            ready, _, _ = select.select([read], [], [], 60)
            number = os.read(read, 64).decode().strip() if ready else ""
            self.name = f":{number}"
            self.connection = self.x11.XOpenDisplay(self.name.encode()) if number else None
            if not self.connection:
                self.server.kill()
                self.server.wait()
                os.close(read)
                errors.seek(0)
                said = errors.read().decode(errors="replace").strip()
                raise AssertionError(f"Xvfb could not start ({'display ' + self.name if number else 'no display'}): "
                                     + (said[-300:] if said else "no connection"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def close(self):
        self.x11.XCloseDisplay(self.connection)
        self.server.terminate()
        self.server.wait(timeout=30)
        os.close(self.numbers)

    def window_names(self) -> list:
        """The names of the display's windows, as xwininfo lists them."""
        tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", self.name], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30).stdout.decode("utf-8", "replace")
        return re.findall(r'^\s+0x[0-9a-f]+ "(.*)":', tree, re.MULTILINE)

    def wait_for_window(self, name: str, seconds=60):
        deadline = time.monotonic() + seconds
        while name not in self.window_names():
            if time.monotonic() > deadline:
                raise AssertionError(f"no window {name!r} among {self.window_names()}")
            time.sleep(0.2)

    def press(self, key: str):
        """Types a key (an X keysym's name, as "Return") where the focus is."""
        code = self.x11.XKeysymToKeycode(self.connection, self.x11.XStringToKeysym(key.encode()))
        for down in (1, 0):
            self.xtst.XTestFakeKeyEvent(self.connection, code, down, 0)
        self.x11.XFlush(self.connection)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", str(path)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
