"""Shared helpers for the integration tests: launcher copies with a tail,
master-folder fixtures, and running the launchers natively or under Wine."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WINE_RUN = ROOT / "scripts" / "wine-run"

# The wrapper-tail marker, kept here in readable form; built executables hold
# no copy of it (tests/integration/marker_absence_test.py checks that).
MARKER = bytes.fromhex(
    "1D432A505B7A1F642347212417323C50"
    "216C0466295C297B0B5B19332F4F0F4D"
    "2758182415394E792B7615593D574900"
    "112905652B1070665E2D406075433008"
    "614A747E401B533B5646371E4B2C7259"
    "30443A3C2F44782B2665717139732523"
    "101451243170104A0D05572A060A5321"
    "4D2C130036291A74472D1A552C2F4263"
)
assert len(MARKER) == 128, len(MARKER)

FIELD_NAMES = [
    "App Name", "App Version", "JRE Version", "GU Version", "Min Splash MS",
    "Signature Public Key", "Can Override Splash", "Install Type",
    "Silent Parameter", "Update URL",
]

# Each tail field's capacity in bytes, its terminator included, in FIELD_NAMES order.
CAPACITIES = [1024, 1024, 1024, 1024, 1024, 8192, 1024, 1024, 1024, 5000]

# The launcher's last line when no main class is given.
NO_CLASS = "[ERROR] No class specified. Exiting..."

# A failed library load where the file is not there, as Wine reports it (the
# system's text keeps its line break).
MODULE_NOT_FOUND = "[Utils] LoadLibrary failed with error 126: Module not found.\r"

# For a launcher built with the sanitizers that hosts a real VM: the VM
# handles SIGSEGV itself and keeps its memory until the process ends, which
# are not the launcher's faults.
VM_SANITIZER_OPTIONS = {"ASAN_OPTIONS": "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1"}

# "+", the milliseconds left-aligned in 8 columns (never cut), one blank.
PREFIX = re.compile(rb"^\+(\d+)( +)")


def prefix_length(line: bytes) -> int:
    """The length of a well-formed elapsed-time prefix at the start of the line, else 0."""
    match = PREFIX.match(line)
    if not match:
        return 0
    digits, blanks = len(match.group(1)), len(match.group(2))
    return match.end() if blanks == max(8 - digits, 0) + 1 else 0


def tail_bytes(fields=(), extra=(), padding=0):
    """The marker, each string with its terminator, then `padding` zero bytes."""
    out = bytearray(MARKER)
    for value in list(fields) + list(extra):
        out += value.encode("latin-1") if isinstance(value, str) else value
        out += b"\0"
    out += b"\0" * padding
    return bytes(out)


def field_lines(values):
    """The launcher's log lines for the ten tail fields, those not given empty
    (a value over 99 characters is cut, with "...")."""
    values = list(values) + [""] * (len(FIELD_NAMES) - len(values))
    return [f"[Launcher] {name} = {value if len(value) <= 99 else value[:99] + '...'}"
            for name, value in zip(FIELD_NAMES, values)]


def find_jdk() -> Path:
    """The machine's JDK: from javac on PATH, else JAVA_HOME."""
    javac = shutil.which("javac")
    if javac:
        return Path(os.path.realpath(javac)).parent.parent
    if os.environ.get("JAVA_HOME"):
        return Path(os.environ["JAVA_HOME"])
    raise RuntimeError("no JDK: neither javac on PATH nor JAVA_HOME (scripts/setup installs openjdk-17-jdk-headless)")


def launcher_log(state: Path, app: str):
    """The lines of a bundle's default log, <LOCALAPPDATA>/APP/launcher.log,
    with XDG_STATE_HOME `state`: prefixes removed, empty when there is none."""
    path = state / app / "launcher.log"
    return strip_prefixes(path.read_bytes()) if path.exists() else []


def strip_prefixes(output: bytes):
    """Log lines with the elapsed-time prefix removed, decoded as Latin-1."""
    lines = output.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [line[prefix_length(line):].decode("latin-1") for line in lines]


def prefixes(output: bytes):
    """The elapsed milliseconds of each prefixed line."""
    return [int(m.group(1)) for m in re.finditer(rb"^\+(\d+) ", output, re.M)]


def host_build() -> Path:
    return Path(os.environ.get("LAUNCHER_HOST_BUILD", ROOT / "build" / "host"))


class WindowsBuild:
    """One build of the Windows launcher: its CMake preset and what the image
    and the tools show of its processor. Every Windows test runs for the build
    CMake names in LAUNCHER_WIN_BUILD and takes what differs from here."""

    def __init__(self, preset, machine, bits, machine_name, objdump, objdump_format, kind, dll_characteristics):
        self.preset = preset
        self.machine = machine                    # the COFF header's Machine
        self.pe32_plus = bits == 64
        self.bits = bits
        self.machine_name = machine_name          # as the launcher and tailpack name it
        self.machine_text = f"{bits}-bit ({machine_name})"
        self.objdump = objdump                    # binutils for this processor
        self.objdump_format = objdump_format      # objdump's "file format"
        self.kind = kind                          # tailpack show's "kind"
        self.dll_characteristics = dll_characteristics

    def folder(self) -> Path:
        return ROOT / "build" / self.preset


# DllCharacteristics: DYNAMIC_BASE 0x40, NX_COMPAT 0x100, TERMINAL_SERVER_AWARE
# 0x8000; HIGH_ENTROPY_VA 0x20 for 64 bits.
WINDOWS_BUILDS = {
    "win32": WindowsBuild("win32", 0x14C, 32, "x86", "i686-w64-mingw32-objdump", "pei-i386", "windows-i386",
                          0x8140),
    "win64": WindowsBuild("win64", 0x8664, 64, "x64", "x86_64-w64-mingw32-objdump", "pei-x86-64", "windows-x64",
                          0x8160),
}


def windows_build() -> WindowsBuild:
    """The Windows build under test (the 32-bit one unless CMake says otherwise)."""
    return WINDOWS_BUILDS[os.environ.get("LAUNCHER_WIN_BUILD", "win32")]


def other_windows_build() -> WindowsBuild:
    """The Windows build for the other processor."""
    return next(build for build in WINDOWS_BUILDS.values() if build is not windows_build())


def win32_build() -> Path:
    """The folder of the Windows build under test."""
    return Path(os.environ.get("LAUNCHER_WIN32_BUILD", windows_build().folder()))


def wine_available() -> bool:
    return shutil.which("wine") is not None and (win32_build() / "launcher.exe").exists()


def to_windows_path(path: Path) -> str:
    """The path as Wine's Z: drive shows it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Result:
    def __init__(self, proc: subprocess.CompletedProcess, text_mode=False):
        self.code = proc.returncode
        self.raw_stdout = proc.stdout
        # A Windows program's standard output is a text-mode stream: each "\n" goes out as "\r\n".
        self.stdout = proc.stdout.replace(b"\r\n", b"\n") if text_mode else proc.stdout
        self.stderr = proc.stderr
        self.lines = strip_prefixes(self.stdout)

    def __repr__(self):
        return f"exit {self.code}\n" + "\n".join(self.lines) + "\n" + self.stderr.decode("latin-1", "replace")


def run_native(exe, args=(), cwd=None, env=None, timeout=120, argv0=None) -> Result:
    """Runs the Linux launcher; argv0 replaces argument 0 when given."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    proc = subprocess.run([argv0 or str(exe), *args], executable=str(exe), cwd=cwd, env=full_env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return Result(proc)


def run_wine_program(exe, args, cwd, env, timeout) -> Result:
    """Runs a Windows program under Wine until the program itself ends, with
    `env` as its whole environment.

    Its streams are files, not pipes: a program that makes a window (an icon,
    a message box, an installer's page) starts Wine's desktop (explorer.exe)
    and COM server (rpcss.exe), which inherit the streams and stay a quarter
    of a minute after the last window, so a reader of pipes would wait for
    them rather than for the program."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.run([str(WINE_RUN), str(exe), *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        completed = subprocess.CompletedProcess(proc.args, proc.returncode, out.read(), err.read())
    return Result(completed, text_mode=True)


def run_wine(exe, args=(), cwd=None, env=None, timeout=180) -> Result:
    """Runs a Windows program under Wine in the tests' prefix."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    return run_wine_program(exe, args, cwd, full_env, timeout)


class Fixture(unittest.TestCase):
    """A test case with a fresh folder of its own."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="launcher-it-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def place_launcher(self, source: Path, relative: str, tail: bytes = None) -> Path:
        """Copies a launcher into the fixture, with `tail` appended."""
        target = self.dir / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        data = Path(source).read_bytes()
        if tail is not None:
            data += tail
        target.write_bytes(data)
        target.chmod(0o755)
        return target

    def write(self, relative: str, content: bytes = b"") -> Path:
        target = self.dir / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(content)
        return target

    def mkdir(self, relative: str) -> Path:
        target = self.dir / relative
        target.mkdir(parents=True, exist_ok=True)
        return target


class LinuxLauncherRuns:
    """The Linux launcher in a Fixture: which file it is, how a copy is named,
    run and shown. Mixed in after a case class that is shared by both systems."""

    launcher = host_build() / "launcher"
    name = "run"
    sep = "/"
    vm_library = "lib/server/libjvm.so"  # in a runtime folder

    def run_launcher(self, exe, args=(), cwd=None):
        return run_native(exe, args, cwd=cwd)

    def start_launcher(self, exe, args=()):
        """Starts the launcher with its standard output a pipe for the caller to read."""
        return subprocess.Popen([str(exe), *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def native(self, path):
        """A fixture path as the launcher shows it."""
        return str(path)

    def arg0(self, exe):
        """Argument 0 as the system gives it for a launcher started by its path."""
        return str(exe)

    def place(self, relative, tail):
        """The launcher at `relative`. A launcher placed in a folder named bin
        stands in a runtime's bin folder: the runtime gets an (empty) VM
        library file where the launcher looks for one, else the launcher
        would take the folder for any other (place_launcher places it alone)."""
        exe = self.place_launcher(self.launcher, relative, tail)
        if exe.parent.name == "bin":
            self.write(str((exe.parent.parent / self.vm_library).relative_to(self.dir)))
        return exe


class WindowsLauncherRuns(LinuxLauncherRuns):
    """launcher.exe under Wine, in the same roles."""

    launcher = win32_build() / "launcher.exe"
    name = "run.exe"
    sep = "\\"
    vm_library = "bin/server/jvm.dll"

    def run_launcher(self, exe, args=(), cwd=None):
        return run_wine(exe, args, cwd=cwd)

    def start_launcher(self, exe, args=()):
        return subprocess.Popen([str(WINE_RUN), str(exe), *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def native(self, path):
        return to_windows_path(path)

    def arg0(self, exe):
        return to_windows_path(exe)
