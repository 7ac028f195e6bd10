"""tailpack installer under Wine, each part of the suite in a fresh prefix of
its own whose desktop has a virtual display: an installer built from a bundle
installs silently, its Start-menu shortcut
starts the launcher without arguments in the install folder, the start file
gives it the start command and the test VM's main runs, the programs list shows the entry, a second version
installs over the first, and the uninstaller leaves nothing of it behind but
the user's own files."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest
import uuid
from pathlib import Path

import wine_desktop
from harness import ROOT, Fixture, WINE_RUN, run_wine_program, tail_bytes, win32_build
from icons import ico_images
from jar_fixtures import jar_bytes
from shell_link import read_shell_link, split_command_line
from tailpack_tool import tailpack

LAUNCHER = win32_build() / "launcher.exe"
TEST_VM = win32_build() / "testvm" / "jvm.dll"
# The prefix that the parts without windows share.
INSTALLER_PREFIX = win32_build() / "wineprefix-installer"
# The prefix of the part that runs (Installer.setUpClass) and the environment of its programs.
PREFIX = None
WINE_ENV = {}
# The copy of itself that NSIS's uninstaller starts from the temporary folder (~nsuN.tmp).
UNINSTALLER_COPY = "\\Un.exe"
# The folder of the uninstallers' copies that QuietUninstallString runs, outside the install folders.
UNINSTALL_STORE = "Uninstall"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
LINK_CLSID = bytes.fromhex("0114020000000000C000000000000046")
# The namespace of the upgrade ids that tailpack makes from a publisher's and an application's names.
UPGRADE_ID_SPACE = uuid.UUID(bytes=bytes([0x6b, 0x1e, 0x3a, 0x52, 0x0c, 0x9d, 0x4f, 0x21,
                                          0x8a, 0x77, 0x15, 0xe4, 0x60, 0xb3, 0x2d, 0x9f]))


def pe32_plus(exe: Path) -> bool:
    """Whether a program is 64-bit: its optional header's magic 0x20b."""
    data = exe.read_bytes()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<H", data, header + 24)[0] == 0x20B


WIDE = pe32_plus(LAUNCHER) if LAUNCHER.exists() else False
# The registry view the installer writes in: the 64-bit one for a 64-bit launcher.
REG_VIEW = "/reg:64" if WIDE else "/reg:32"


def upgrade_id(publisher: str, name: str) -> str:
    """The upgrade id that tailpack makes by default: a name-based UUID in braces."""
    return "{" + str(uuid.uuid5(UPGRADE_ID_SPACE, publisher + "\n" + name)).upper() + "}"


def wine(program, args=(), cwd=None, timeout=180, env=None):
    """Runs a Windows program in this suite's prefix until the program itself ends."""
    return run_wine_program(program, args, cwd, dict(os.environ, **WINE_ENV, **(env or {})), timeout)


def prefix_processes(name: str) -> list:
    """The ids of this prefix's Wine processes whose command line holds `name`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if name.encode() not in (entry / "cmdline").read_bytes():
                continue
            environ = (entry / "environ").read_bytes().split(b"\0")
        except OSError:  # ended meanwhile, or another user's
            continue
        if f"WINEPREFIX={PREFIX}".encode() in environ:
            found.append(int(entry.name))
    return found


def unix_path(windows: str) -> Path:
    """A C: path of the prefix as a file of this machine."""
    assert windows[:3].upper() == "C:\\", windows
    return PREFIX / "drive_c" / windows[3:].replace("\\", "/")


def find_in_prefix(windows: str) -> Path:
    """unix_path, with each component matched without regard to case as Windows does."""
    path = PREFIX / "drive_c"
    for part in windows[3:].split("\\"):
        matches = [p for p in path.iterdir() if p.name.lower() == part.lower()] if path.is_dir() else []
        path = matches[0] if matches else path / part
    return path


def registry_entry(root: str, key: str):
    """The values of a programs-list entry as `reg export` writes them, or None without the entry."""
    return registry_values(f"{root}\\{UNINSTALL_KEY}{key}")


def registry_values(key: str, view: str = None):
    """The values of a registry key (in the installer's view) as `reg export` writes them, or None
    without the key; the default value's name is "@"."""
    tree = registry_tree(key, view)
    return None if tree is None else tree[""]


def registry_tree(key: str, view: str = None):
    """The values of a registry key and of each key under it, by the path under `key` ("" for
    itself, "shell\\open" for a subkey), from one `reg export`; None without the key."""
    # A file of this process's own: the parts that share a prefix export side by side.
    out = PREFIX / "drive_c" / f"export-{os.getpid()}.reg"
    out.unlink(missing_ok=True)
    result = wine("reg", ["export", key, f"C:\\{out.name}", "/y", view or REG_VIEW])
    if result.code != 0:
        return None
    tree, values, top = {}, None, None
    # A hex value goes on over lines that end in a backslash.
    text = re.sub(r"\\\r?\n\s*", "", out.read_bytes().decode("utf-16"))
    for line in text.splitlines():
        if line.startswith("["):
            name = line[1:-1]
            top = name if top is None else top
            values = tree.setdefault(name[len(top) + 1:], {})
            continue
        if line.startswith("@="):
            line = '"@"' + line[1:]
        if not line.startswith('"') or values is None:
            continue
        name, _, value = line[1:].partition('"=')
        if value.startswith("dword:"):
            values[name] = int(value[6:], 16)
        elif value.startswith("hex(2):"):  # an expandable string, in UTF-16 with its terminator
            values[name] = bytes.fromhex(value[7:].replace(",", "")).decode("utf-16-le").rstrip("\0")
        else:
            assert value.startswith('"') and value.endswith('"'), line
            values[name] = re.sub(r'\\(.)', lambda m: {"n": "\n", "r": "\r", "0": "\0"}.get(m[1], m[1]),
                                  value[1:-1])
    return tree


def icon_images(exe: Path) -> list:
    """The images of a program's first icon group (wrestool, for the test only), sorted."""
    ico = subprocess.run(["wrestool", "-x", "-t", "14", str(exe)], stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout
    return sorted(image for *_, image in ico_images(ico))


def version_block(exe: Path):
    """The fixed file version's four numbers and the raw block (wrestool, for the test only)."""
    block = subprocess.run(["wrestool", "-x", "--raw", "-t", "16", str(exe)], stdout=subprocess.PIPE, check=True,
                           timeout=60).stdout
    at = block.index(struct.pack("<I", 0xFEEF04BD))
    high, low = struct.unpack_from("<II", block, at + 8)
    return (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF), block


def version_strings(exe: Path) -> dict:
    """The strings of a program's version block (wrestool, for the test only): key to value."""
    _, block = version_block(exe)
    strings = {}
    for key in ["ProductName", "ProductVersion", "FileVersion", "FileDescription", "CompanyName", "LegalCopyright"]:
        name = key.encode("utf-16-le") + b"\0\0"
        at = block.index(name) + len(name)
        at += (-at) % 4  # the value starts on a 32-bit boundary
        end = at
        while block[end:end + 2] != b"\0\0":
            end += 2
        strings[key] = block[at:end].decode("utf-16-le")
    return strings


def wait_until(condition, what, seconds=120, state=None):
    """Polls for a condition that a process outliving the program started brings about; `state`
    tells, when it never came, what was there instead."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting: {what}" + (f" ({state()})" if state else ""))
        time.sleep(0.1)


def process_states(name: str) -> str:
    """This prefix's Wine processes whose command line holds `name`, with their state as Linux shows it."""
    states = []
    for pid in prefix_processes(name):
        try:
            states.append(f"{pid} {Path(f'/proc/{pid}/stat').read_text().split(') ', 1)[1].split()[0]}")
        except (OSError, IndexError):
            states.append(f"{pid} gone")
    return ", ".join(states) or "none"


class Installer(Fixture):
    """What the parts share. Each part is a CTest test of its own, so that the
    parts run side by side. Those that show no windows share one prefix
    (INSTALLER_PREFIX), which CTest makes afresh before them and whose server
    it stops after them (tests/tailpack/CMakeLists.txt); each names its
    applications apart. The parts with windows have the prefix of the suites
    whose programs show windows, with a desktop on a display of its own,
    which CTest gives to one such suite at a time. A prefix takes more than a
    gigabyte."""

    part = None
    shows_windows = False
    # The program the part builds with and the package scripts/setup gets it from.
    builder = ("makensis", "nsis")
    # The prefix of the parts without windows.
    shared_prefix = INSTALLER_PREFIX

    @classmethod
    def setUpClass(cls):
        global PREFIX
        program, package = cls.builder
        if not shutil.which(program):
            raise unittest.SkipTest(f"{program} is not installed (scripts/setup installs {package})")
        PREFIX = wine_desktop.WINDOWS_PREFIX if cls.shows_windows else cls.shared_prefix
        WINE_ENV.clear()
        WINE_ENV["LAUNCHER_WINEPREFIX"] = str(PREFIX)
        cls.desktop = None
        if cls.shows_windows and not wine_desktop.unavailable():
            cls.desktop = wine_desktop.WineDesktop(PREFIX)
            WINE_ENV["DISPLAY"] = cls.desktop.display.name

    @classmethod
    def tearDownClass(cls):
        if cls.desktop is not None:
            cls.desktop.close()

    def bundle(self, name, app_name, version, jars, jvm_options=(), build=None, main_class="demo.Main"):
        """A distribution of the launcher under test, or of the one in `build` (a Windows build folder)."""
        launcher, test_vm = (build / "launcher.exe", build / "testvm" / "jvm.dll") if build else (LAUNCHER, TEST_VM)
        self.assertTrue(test_vm.exists(), f"the test VM {test_vm} is not built")
        runtime = self.dir / ("runtime-" + build.name if build else "runtime")
        if not runtime.exists():
            (runtime / "bin" / "server").mkdir(parents=True)
            shutil.copy(test_vm, runtime / "bin" / "server" / "jvm.dll")
        args = ["--runtime", runtime, "--runtime-version", "17", "--runtime-name", "std", "--main-class",
                main_class, "--app-name", app_name, "--app-version", version, "--launcher-name", "Demo.exe",
                "--log", "stdout"]
        for jar in jars:
            args += ["--jar", self.write(f"{name}-jars/{jar}", jar_bytes([main_class.replace(".", "/")]))]
        for option in jvm_options:
            args += ["--jvm-option", option]
        dist = self.dir / name
        proc = tailpack("bundle", launcher, dist, *args)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return dist

    def build_installer(self, dist, out_name, *options):
        out = self.dir / out_name
        proc = tailpack("installer", dist, out, *options)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(list(self.dir.glob("*.tailpack-*")), [])
        self.assertRegex(proc.stdout, rb"upgrade id \{[0-9A-F-]{36}\}")
        self.printed_id = re.search(rb"upgrade id (\{[0-9A-F-]{36}\})", proc.stdout)[1].decode()
        self.printed = proc.stdout.decode()
        return out

    def assert_refusals(self, command, cases):
        """Each case, (DIST, OUT's name, options), (arguments, exit code, a part of the one line on
        standard error), is refused with nothing written."""
        for args, code, message in cases:
            with self.subTest(args=args[1:]):
                out = self.dir / args[1]
                proc = tailpack(command, args[0], out, *args[2:])
                self.assertEqual(proc.returncode, code, (args, proc.stderr))
                self.assertIn(message, proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assertFalse(out.exists(), args)
        self.assertEqual(list(self.dir.glob("*.tailpack-*")), [])

    def wait_for_page(self, title, button, seconds=120):
        """Waits until the wizard titled `title` shows the page whose forward button reads `button`."""
        deadline = time.monotonic() + seconds
        while True:
            read = wine(wine_desktop.PROBE, ["read", title, "5"], timeout=120)
            texts = [line[len("text: "):] for line in read.lines if line.startswith("text: ")]
            if button in texts:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"the wizard never showed the page of {button!r}; its texts: {texts}")
            time.sleep(0.2)

    def install(self, installer, *args):
        result = wine(installer, ["/S", *args])
        self.assertEqual(result.code, 0, result)

    def installed_files(self, folder: Path):
        return sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))

    def distribution_files(self, dist: Path):
        return sorted(str(p.relative_to(dist)) for p in dist.rglob("*") if p.name != "start-command.txt")

    def tiny_program(self, out: Path, marker: str, code: int):
        """A Windows program (made with makensis) that writes the file `marker` and ends with `code`."""
        out.parent.mkdir(parents=True, exist_ok=True)
        script = self.dir / f"{out.stem}-{code}.nsi"
        script.write_text(f'Unicode true\nRequestExecutionLevel user\nSilentInstall silent\nOutFile "{out}"\n'
                          f'Section\n  FileOpen $0 "{marker}" w\n  FileClose $0\n  SetErrorLevel {code}\nSectionEnd\n')
        subprocess.run(["makensis", "-V1", "-NOCONFIG", str(script)], check=True, stdout=subprocess.DEVNULL,
                       timeout=120)

    def user_programs(self) -> str:
        return "C:\\users\\" + os.environ.get("USER", "root") + "\\AppData\\Local\\Programs"

    def start_menu(self) -> Path:
        return find_in_prefix("C:\\users\\" + os.environ.get("USER", "root") +
                              "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs")

    def make_certificate(self):
        key, cert = self.dir / "key.pem", self.dir / "cert.pem"
        if not cert.exists():
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "2", "-subj", "/CN=tailpack test signer", "-addext",
                            "extendedKeyUsage=codeSigning"], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)
        return key, cert

    def verify_signature(self, exe: Path, cert: Path):
        verified = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", exe], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=120)
        self.assertIn(b"Signature verification: ok", verified.stdout, exe)

    def check_shortcut(self, path: Path, install: str, dist: Path):
        """The link's target is the installed launcher with its icon, started in the install
        folder without arguments: the distribution's start file gives it its start command."""
        self.assertTrue(path.is_file(), path)
        link = read_shell_link(path.read_bytes())
        launcher = install + "\\launch\\Demo.exe"
        self.assertEqual(link["target"].lower(), launcher.lower())
        self.assertEqual(link["working_dir"], install)
        self.assertEqual(link["icon_location"], launcher)
        self.assertEqual(link["icon_index"], 0)
        self.assertEqual(link.get("arguments", ""), "")
        self.assertTrue((dist / "BrindleApps" / "StartArguments").is_file())
        return link

    def start_as_the_shortcut_would(self, link):
        """The link's target with its arguments, in its working folder."""
        result = wine(link["target"], split_command_line(link.get("arguments", "")),
                      cwd=unix_path(link["working_dir"]))
        self.assertEqual(result.code, 0, result)
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-full", result.lines)
        self.assertIn("[TestVM] FindClass demo/Main", result.lines)
        self.assertIn("[TestVM] main called with 0 arguments", result.lines)
        return result

    def stored_uninstaller(self, root, key):
        """The copy of the uninstaller that the entry's QuietUninstallString runs: under the upgrade
        id, in the user's local data, or for all users in the installer's Program Files."""
        store = (self.user_programs().rsplit("\\", 1)[0] if root == "HKCU" else
                 "C:\\Program Files" if WIDE else "C:\\Program Files (x86)")
        return f"{store}\\{UNINSTALL_STORE}\\{key}\\Uninstall.exe"

    def check_entry(self, root, key, install, name, version, publisher, installer_files, numbers):
        entry = registry_entry(root, key)
        self.assertIsNotNone(entry, f"no programs-list entry {key}")
        uninstaller = install + "\\Uninstall.exe"
        stored = self.stored_uninstaller(root, key)
        self.assertEqual(find_in_prefix(stored).read_bytes(), unix_path(uninstaller).read_bytes())
        size = sum((unix_path(install) / f).stat().st_size for f in installer_files
                   if (unix_path(install) / f).is_file() and f != "Uninstall.exe")
        self.assertEqual(entry, {
            "DisplayName": name, "DisplayVersion": version, "Publisher": publisher,
            "DisplayIcon": install + "\\launch\\Demo.exe,0", "InstallLocation": install,
            "UninstallString": f'"{stored}"', "QuietUninstallString": f'"{stored}" /S _?={install}',
            "EstimatedSize": (size + 1023) // 1024, "NoModify": 1, "NoRepair": 1,
            **dict(zip(["VersionMajor", "VersionMinor", "VersionBuild", "VersionRevision"], numbers))})
        return entry

    def uninstall_state(self, program):
        """What an uninstall that never ended left: its copies, the windows, and what the uninstaller
        says when it is run again where it stands (waiting, with its exit code)."""
        state = (f"copies running: {process_states(UNINSTALLER_COPY)}; launchers running: {process_states('Demo.exe')}; "
                 f"windows: {self.desktop.display.window_names() if self.desktop else 'no display'}")
        if not unix_path(program).exists():
            return "uninstaller removed; " + state
        again = wine(program, ["/S", "_?=" + program.rsplit("\\", 1)[0]])
        return f"uninstaller still there; {state}; run again in place it ends with {again.code}"

    def deployment_tool(self, command: str) -> Path:
        """A Windows program (made with makensis) that does what Intune, SCCM or a script does with
        QuietUninstallString: runs the command line as it stands (CreateProcess), waits on that
        one process and ends with its exit code (255 when it could not start it)."""
        command_file = PREFIX / "drive_c" / f"deploy-command-{os.getpid()}.txt"
        command_file.write_bytes(command.encode("utf-16-le"))
        tool = self.dir / "deployment-tool.exe"
        if not tool.exists():
            script = self.dir / "deployment-tool.nsi"
            script.write_text(f'Unicode true\nRequestExecutionLevel user\nSilentInstall silent\nOutFile "{tool}"\n'
                              f'Section\n  FileOpen $0 "C:\\{command_file.name}" r\n  FileReadUTF16LE $0 $1\n'
                              '  FileClose $0\n  ClearErrors\n  ExecWait $1 $2\n  IfErrors 0 +3\n'
                              '    SetErrorLevel 255\n    Quit\n  SetErrorLevel $2\nSectionEnd\n')
            subprocess.run(["makensis", "-V1", "-NOCONFIG", str(script)], check=True, stdout=subprocess.DEVNULL,
                           timeout=120)
        return tool

    def uninstall(self, entry):
        """Uninstalls as a deployment tool does, through the entry's QuietUninstallString: the command
        ends once the uninstall is done, and nothing is left of it then (no waiting after it). The
        install folder goes whole (it stays only with the user's own files in it); the copy of the
        uninstaller that ran, outside it, moves itself to the temporary folder on Windows, which
        lets a running program's file be renamed, and under Wine, which does not, stays alone."""
        command = entry["QuietUninstallString"]
        program, _, rest = command[1:].partition('" ')
        folder = entry["InstallLocation"]
        self.assertEqual(rest, "/S _?=" + folder)
        result = wine(self.deployment_tool(command))
        self.assertEqual(result.code, 0, result)
        installed = find_in_prefix(folder)
        self.assertFalse((installed / "Uninstall.exe").exists(), f"{folder}\\Uninstall.exe is left")
        self.assertTrue(not installed.exists() or any(installed.iterdir()), f"the empty {folder} is left")
        store = find_in_prefix(program).parent
        self.assertEqual([p.name for p in store.iterdir()] if store.exists() else ["Uninstall.exe"],
                         ["Uninstall.exe"])

    def uninstall_through_copy(self, entry):
        """Uninstalls through the programs list's UninstallString, silenced: the stored copy of the
        uninstaller runs a copy of itself (~nsuN.tmp\\Un.exe) in the temporary folder for its own
        folder and ends at once; the copy takes the recorded folder for it, does the work and
        removes both uninstallers, then the install folder."""
        program = entry["UninstallString"][1:-1]
        folder_copy = "_?=" + program.rsplit("\\", 1)[0]

        def done():
            return not unix_path(program).exists() and not prefix_processes(folder_copy)

        for attempt in (1, 2):
            result = wine(program, ["/S"])
            self.assertEqual(result.code, 0, result)
            try:
                wait_until(done, f"{program} removes itself and its copy ends",
                           state=lambda: self.uninstall_state(program) if attempt == 2 else "")
                break
            except AssertionError:
                # Under load, about one copy in a hundred ends under Wine with every file still there
                # (Wine's process trace shows it start and end; the same command run again works, and
                # the cause is not known): the command once more, and a second such end fails the
                # case with what was left.
                if attempt == 2 or prefix_processes(folder_copy) or not unix_path(program).exists():
                    raise
        # Its last steps remove the stored copy's folder and the install folder once they are
        # empty; a process list read a moment late can miss the copy at those steps.
        for folder in (unix_path(program).parent, find_in_prefix(entry["InstallLocation"])):

            def empty_folder_gone():
                try:
                    return not folder.exists() or any(folder.iterdir())
                except FileNotFoundError:
                    return True

            wait_until(empty_folder_gone, f"the uninstaller removes the empty {folder}")

    def sign(self, unsigned, signed):
        key, cert = self.make_certificate()
        proc = subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", unsigned, "-out", signed],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stdout)
        self.verify_signature(signed, cert)

    def start_running(self, program: str, args):
        """Starts a launcher of the prefix whose application runs until it is killed (the test VM's
        main class "Waits..."), and waits until its main runs: (process, its Wine process's id)."""
        output = self.dir / "running.txt"
        with open(output, "wb") as out:
            proc = subprocess.Popen([str(WINE_RUN), program, *args], stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, env=dict(os.environ, **WINE_ENV))
        # By its whole path: the other parts' launchers in the prefix have its file name.
        name = program

        def running():
            return b"[TestVM] main waits" in output.read_bytes() and prefix_processes(name)

        try:
            wait_until(running, f"{program} runs its application",
                       state=lambda: output.read_bytes().decode("latin-1")[-2000:])
        except AssertionError:
            proc.kill()
            raise
        return proc, prefix_processes(name)[0]

    def hold_file(self, windows: str):
        """Starts a Windows program (made with makensis) that holds the file open as a virus scanner,
        an indexer or a process the application started may: for reading, without letting it be
        deleted (FileOpen shares reading alone). It holds it until release() and ends then."""
        ready = unix_path(f"C:\\held-{os.getpid()}.ready")
        release = unix_path(f"C:\\held-{os.getpid()}.release")
        for marker in (ready, release):
            marker.unlink(missing_ok=True)
        holder = self.dir / "holder.exe"
        script = self.dir / "holder.nsi"
        script.write_text(f'Unicode true\nRequestExecutionLevel user\nSilentInstall silent\nOutFile "{holder}"\n'
                          f'Section\n  FileOpen $0 "{windows}" r\n  IfErrors 0 +3\n    SetErrorLevel 3\n    Quit\n'
                          f'  FileOpen $1 "C:\\{ready.name}" w\n  FileClose $1\n  holding:\n'
                          f'    IfFileExists "C:\\{release.name}" released\n    Sleep 50\n    Goto holding\n'
                          '  released:\n  FileClose $0\nSectionEnd\n')
        subprocess.run(["makensis", "-V1", "-NOCONFIG", str(script)], check=True, stdout=subprocess.DEVNULL,
                       timeout=120)
        proc = subprocess.Popen([str(WINE_RUN), str(holder)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=dict(os.environ, **WINE_ENV))

        def released():
            release.write_text("")
            self.assertEqual(proc.wait(timeout=120), 0)
            ready.unlink(missing_ok=True)
            release.unlink(missing_ok=True)

        try:
            wait_until(lambda: ready.exists() or proc.poll() is not None, f"a program holds {windows}")
            self.assertTrue(ready.exists(), f"the holder could not open {windows} (exit code {proc.poll()})")
        except AssertionError:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            raise
        return released



class Lifecycle(Installer):
    part = "lifecycle"

    def test_install_start_upgrade_and_uninstall_for_one_user(self):
        first = self.bundle("dist1", "Hello Demo", "1.0", ["app.jar", "old.jar"], ["-Xmx64m", "-Dp=100% & more"])
        installer = self.build_installer(first, "hello-demo-1.0-setup.exe", "--publisher", "Demo Works")
        self.assertEqual(icon_images(installer), icon_images(LAUNCHER))
        numbers, block = version_block(installer)
        self.assertEqual(numbers, (1, 0, 0, 0))
        for value in ["Hello Demo", "1.0", "Demo Works", "Hello Demo installer"]:
            self.assertIn(value.encode("utf-16-le") + b"\0\0", block)
        self.install(installer)

        programs = find_in_prefix("C:\\users\\" + os.environ.get("USER", "root") + "\\AppData\\Local\\Programs")
        folder = programs / "Hello Demo"
        self.assertEqual(self.installed_files(folder), sorted(self.distribution_files(first) + ["Uninstall.exe"]))
        for relative in self.distribution_files(first):
            if (first / relative).is_file():
                self.assertEqual((folder / relative).read_bytes(), (first / relative).read_bytes(), relative)
        key = upgrade_id("Demo Works", "Hello Demo")
        self.assertEqual(self.printed_id, key)
        entry = registry_entry("HKCU", key)
        self.assertIsNotNone(entry)
        install = entry["InstallLocation"]
        self.assertEqual(unix_path(install).resolve(), folder.resolve())
        self.check_entry("HKCU", key, install, "Hello Demo", "1.0", "Demo Works", self.installed_files(folder),
                         (1, 0, 0, 0))
        start_menu = find_in_prefix(f"C:\\users\\{programs.parts[-4]}\\AppData\\Roaming\\Microsoft\\Windows\\"
                                    "Start Menu\\Programs")
        link = self.check_shortcut(start_menu / "Hello Demo.lnk", install, first)
        result = self.start_as_the_shortcut_would(link)
        self.assertIn(f"[TestVM] option 0 = -Djava.class.path={install}\\app\\app.jar;{install}\\app\\old.jar "
                      "(extraInfo null)", result.lines)
        self.assertIn("[TestVM] option 2 = -Dp=100% & more (extraInfo null)", result.lines)
        self.assertIn(f"[TestVM] current directory at creation: {install}", result.lines)
        # Opened by the shell as a double click opens it.
        opened = wine("start", ["/wait", str(start_menu / "Hello Demo.lnk").replace(str(PREFIX / "drive_c"), "C:")
                                .replace("/", "\\")])
        self.assertEqual(opened.code, 0, opened)

        # The next version over it: the first version's files go, the entry and the shortcut follow.
        second = self.bundle("dist2", "Hello Demo", "1.1", ["app.jar"], ["-Dv=2"])
        self.install(self.build_installer(second, "hello-demo-1.1.exe", "--publisher", "Demo Works"))
        self.assertEqual(self.installed_files(folder), sorted(self.distribution_files(second) + ["Uninstall.exe"]))
        entry = self.check_entry("HKCU", key, install, "Hello Demo", "1.1", "Demo Works",
                                 self.installed_files(folder), (1, 1, 0, 0))
        result = self.start_as_the_shortcut_would(self.check_shortcut(start_menu / "Hello Demo.lnk", install, second))
        self.assertIn(f"[TestVM] option 0 = -Djava.class.path={install}\\app\\app.jar (extraInfo null)", result.lines)
        self.assertIn("[TestVM] option 1 = -Dv=2 (extraInfo null)", result.lines)

        neighbour = programs / "Hello Demo Data" / "keep.txt"
        neighbour.parent.mkdir()
        neighbour.write_text("the user's own")
        self.uninstall(entry)
        self.assertFalse(folder.exists())
        self.assertFalse((start_menu / "Hello Demo.lnk").exists())
        self.assertIsNone(registry_entry("HKCU", key))
        self.assertEqual(neighbour.read_text(), "the user's own")

    def test_a_running_application_is_neither_replaced_nor_removed(self):
        first = self.build_installer(self.bundle("run10", "Runner", "1.0", ["app.jar"], main_class="demo.WaitsMain"),
                                     "runner-1.0.exe", "--publisher", "P")
        key = self.printed_id
        second = self.build_installer(self.bundle("run11", "Runner", "1.1", ["app.jar"]), "runner-1.1.exe",
                                      "--publisher", "P")
        folder = "C:\\Runner"
        # The prefix keeps a running program's file as Windows does (it refuses its deletion): an
        # uninstaller that deleted its own file would leave it here as it would there.
        probe = unix_path(f"C:\\probe-{os.getpid()}\\deletes-itself.exe")
        probe.parent.mkdir(parents=True, exist_ok=True)
        script = self.dir / "deletes-itself.nsi"
        script.write_text(f'Unicode true\nRequestExecutionLevel user\nSilentInstall silent\nOutFile "{probe}"\n'
                          'Section\n  Delete "$EXEPATH"\n  SetErrorLevel 1\n  IfFileExists "$EXEPATH" 0 +2\n'
                          '  SetErrorLevel 0\nSectionEnd\n')
        subprocess.run(["makensis", "-V1", "-NOCONFIG", str(script)], check=True, stdout=subprocess.DEVNULL,
                       timeout=120)
        kept = wine(probe)
        self.assertEqual(kept.code, 0, f"Wine deleted a running program's file: {kept}")
        shutil.rmtree(probe.parent)
        self.install(first, f"/D={folder}")
        link = read_shell_link((self.start_menu() / "Runner.lnk").read_bytes())
        uninstaller = folder + "\\Uninstall.exe"
        installed = self.installed_files(unix_path(folder))
        stored = find_in_prefix(self.stored_uninstaller("HKCU", key))
        proc, pid = self.start_running(link["target"], split_command_line(link["arguments"]))
        try:
            for what, program, args in [
                    ("an upgrade", second, ["/S"]),
                    ("an uninstall", uninstaller, ["/S", f"_?={folder}"]),
                    ("the registered quiet uninstall, as a deployment tool runs it",
                     self.deployment_tool(registry_entry("HKCU", key)["QuietUninstallString"]), [])]:
                with self.subTest(what):
                    result = wine(program, args)
                    self.assertEqual(result.code, 5, result)
                    self.assertEqual(registry_entry("HKCU", key)["DisplayVersion"], "1.0")
                    self.assertEqual(self.installed_files(unix_path(folder)), installed)
                    self.assertTrue(stored.is_file())
        finally:
            os.kill(pid, signal.SIGKILL)
            proc.wait(timeout=60)
        wait_until(lambda: not prefix_processes(link["target"]), "the running launcher ends")

        # The failure of the uninstaller the upgrade runs (the stored copy) stops it before anything is
        # written.
        saved = self.dir / "Uninstall.exe"
        shutil.copy(stored, saved)
        self.tiny_program(stored, "C:\\old-uninstaller-ran.txt", 7)
        result = wine(second, ["/S"])
        self.assertEqual(result.code, 6, result)
        self.assertTrue(unix_path("C:\\old-uninstaller-ran.txt").exists())
        self.assertEqual(registry_entry("HKCU", key)["DisplayVersion"], "1.0")
        self.assertEqual(self.installed_files(unix_path(folder)), installed)
        shutil.copy(saved, stored)
        self.install(second)
        entry = registry_entry("HKCU", key)
        self.assertEqual((entry["InstallLocation"], entry["DisplayVersion"]), (folder, "1.1"))
        self.uninstall(entry)

    def test_a_file_held_by_another_program_keeps_the_record_for_a_retry(self):
        """A file that the uninstaller cannot delete leaves it with the entry and both of its copies,
        and with exit code 2, not 0: a deployment tool, or an upgrade, learns that the uninstall is
        not done, and the same command, run again once the file is free, finishes it."""
        first = self.build_installer(self.bundle("held10", "Held", "1.0", ["app.jar"]), "held-1.0.exe",
                                     "--publisher", "P")
        key = self.printed_id
        second = self.build_installer(self.bundle("held11", "Held", "1.1", ["app.jar"]), "held-1.1.exe",
                                      "--publisher", "P")
        folder = "C:\\HeldFiles"
        self.install(first, f"/D={folder}")
        entry = registry_entry("HKCU", key)
        stored = find_in_prefix(self.stored_uninstaller("HKCU", key))
        release = self.hold_file(folder + "\\app\\app.jar")
        try:
            for what, program, args, code in [
                    ("the registered quiet uninstall, as a deployment tool runs it",
                     self.deployment_tool(entry["QuietUninstallString"]), [], 2),
                    ("an upgrade, whose run of the installed copy's uninstaller fails", second, ["/S"], 6)]:
                with self.subTest(what):
                    result = wine(program, args)
                    self.assertEqual(result.code, code, result)
                    self.assertEqual(registry_entry("HKCU", key), entry)
                    self.assertTrue(stored.is_file())
                    self.assertTrue(unix_path(folder + "\\Uninstall.exe").is_file())
                    self.assertTrue(unix_path(folder + "\\app\\app.jar").is_file())
        finally:
            release()
        self.uninstall(entry)
        self.assertFalse(unix_path(folder).exists())
        self.assertIsNone(registry_entry("HKCU", key))

    def test_ownership_upgrades_relocation_and_downgrades(self):
        v10 = self.bundle("own10", "Owned", "1.0", ["app.jar"])
        v11 = self.bundle("own11", "Owned", "1.1", ["app.jar"])
        first = self.build_installer(v10, "owned-1.0.exe", "--publisher", "P")
        key = self.printed_id
        self.assertEqual(key, upgrade_id("P", "Owned"))
        # The id printed, passed on, is the one the next version finds the first by.
        upgrade = self.build_installer(v11, "owned-1.1.exe", "--publisher", "P", "--upgrade-id", key.lower())
        self.assertEqual(self.printed_id, key)
        back = self.build_installer(v10, "owned-1.0-again.exe", "--publisher", "P", "--allow-downgrade")
        namesake = self.build_installer(v11, "namesake.exe", "--publisher", "Other Works")
        self.assertNotEqual(self.printed_id, key)
        namesake_key = self.printed_id

        foreign = "C:\\OtherApp"
        self.tiny_program(unix_path(foreign + "\\Uninstall.exe"), "C:\\foreign-ran.txt", 0)
        own = {"run.bat": "the user's own", "app/notes.jar": "the user's notes"}
        for name, text in own.items():
            (unix_path(foreign) / name).parent.mkdir(parents=True, exist_ok=True)
            (unix_path(foreign) / name).write_text(text)
        foreign_files = self.installed_files(unix_path(foreign))
        default = self.user_programs() + "\\Owned"
        moved = "C:\\Moved"
        steps = [
            ("a folder of another program's files is refused", first, [f"/D={foreign}"], 3, None, None),
            ("the first install goes to the default folder", first, [], 0, default, "1.0"),
            ("the foreign folder is refused to an upgrade too", upgrade, [f"/D={foreign}"], 3, default, "1.0"),
            ("an upgrade to another folder moves the copy", upgrade, [f"/D={moved}"], 0, moved, "1.1"),
            ("an older version is refused", first, [], 4, moved, "1.1"),
            ("one allowed to downgrade goes to the recorded folder", back, [], 0, moved, "1.0"),
        ]
        for what, installer, args, code, location, version in steps:
            with self.subTest(what):
                result = wine(installer, ["/S", *args])
                self.assertEqual(result.code, code, result)
                entry = registry_entry("HKCU", key)
                if location is None:
                    self.assertIsNone(entry)
                else:
                    self.assertEqual((entry["InstallLocation"], entry["DisplayVersion"]), (location, version))
                copies = [folder for folder in [default, moved] if find_in_prefix(folder).exists()]
                self.assertEqual(copies, [location] if location else [])
                link = self.start_menu() / "Owned.lnk"
                if location:
                    self.assertEqual(read_shell_link(link.read_bytes())["working_dir"], location)
                    # The stored copy is the installed version's, a refused installer's left as it was.
                    self.assertEqual(find_in_prefix(self.stored_uninstaller("HKCU", key)).read_bytes(),
                                     unix_path(location + "\\Uninstall.exe").read_bytes())
                self.assertFalse(unix_path("C:\\foreign-ran.txt").exists(), "the foreign uninstaller ran")
                self.assertEqual(self.installed_files(unix_path(foreign)), foreign_files)
                for name, text in own.items():
                    self.assertEqual((unix_path(foreign) / name).read_text(), text)

        # Another product of the same name keeps an entry of its own.
        self.install(namesake, "/D=C:\\Namesake")
        self.assertEqual(registry_entry("HKCU", namesake_key)["InstallLocation"], "C:\\Namesake")
        self.assertEqual(registry_entry("HKCU", key)["InstallLocation"], moved)
        for entry_key in [namesake_key, key]:
            self.uninstall(registry_entry("HKCU", entry_key))
            self.assertIsNone(registry_entry("HKCU", entry_key))
        self.assertFalse(find_in_prefix(moved).exists())
        self.assertEqual(self.installed_files(unix_path(foreign)), foreign_files)

    def test_for_all_users_no_uninstaller_runs_from_the_install_folder(self):
        """An all-users installer and the programs list's uninstall run elevated, and a folder chosen
        with /D= outside Program Files (under C:\\ Windows lets every user write in it) may hold any
        user's program by the name Uninstall.exe: the upgrade and the programs list run the copy
        stored in Program Files, which only administrators write, for the recorded folder."""
        key = upgrade_id("P", "Shared")
        installers = [self.build_installer(self.bundle(f"shared{v}", "Shared", v, ["app.jar"]), f"shared-{v}.exe",
                                           "--publisher", "P", "--all-users") for v in ("1.0", "1.1")]
        folder = "C:\\SharedApps"
        self.install(installers[0], f"/D={folder}")
        marker = "C:\\planted-uninstaller-ran.txt"
        self.tiny_program(unix_path(folder + "\\Uninstall.exe"), marker, 0)
        self.install(installers[1])
        self.assertFalse(unix_path(marker).exists(), "the upgrade ran the install folder's Uninstall.exe")
        entry = self.check_entry("HKLM", key, folder, "Shared", "1.1", "P", self.installed_files(unix_path(folder)),
                                 (1, 1, 0, 0))
        # The programs list's command, which it starts elevated, neither.
        self.tiny_program(unix_path(folder + "\\Uninstall.exe"), marker, 0)
        self.uninstall_through_copy(entry)
        self.assertFalse(unix_path(marker).exists(),
                         "the programs list's command ran the install folder's Uninstall.exe")
        self.assertFalse(unix_path(folder).exists(), self.installed_files(unix_path(folder)))
        self.assertIsNone(registry_entry("HKLM", key))

    def test_both_widths_for_all_users_under_one_id_leave_one_copy(self):
        """For all users each width has its own view of the programs list and its own Program Files; an
        installer finds a copy of the other width under its id there, refuses it a downgrade and replaces it
        otherwise: one copy, one entry, one shortcut, whichever width came first."""
        other = ROOT / "build" / ("win32" if WIDE else "win64")
        if not (other / "launcher.exe").exists():
            self.skipTest(f"the other width's build {other} is missing (scripts/build makes both)")
        narrow_build, wide_build = (other, win32_build()) if WIDE else (win32_build(), other)
        installers = {}
        for version, build, view in [("1.0", narrow_build, "/reg:32"), ("1.1", wide_build, "/reg:64"),
                                     ("1.2", narrow_build, "/reg:32")]:
            dist = self.bundle(f"widths-{version}", "Widths", version, ["app.jar"], build=build)
            installers[version] = (self.build_installer(dist, f"widths-{version}.exe", "--publisher", "P",
                                                        "--all-users"), view)
            self.assertEqual(self.printed_id, upgrade_id("P", "Widths"))
        key = upgrade_id("P", "Widths")
        folders = {"/reg:32": "C:\\Program Files (x86)\\Widths", "/reg:64": "C:\\Program Files\\Widths"}
        stores = {view: folder.rsplit("\\", 1)[0] + f"\\{UNINSTALL_STORE}\\{key}" for view, folder in folders.items()}
        link = find_in_prefix("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs") / "Widths.lnk"

        def entries():
            return {view: registry_values(f"HKLM\\{UNINSTALL_KEY}{key}", view) for view in folders}

        steps = [("the 32-bit copy", "1.0", 0, "1.0"),
                 ("the 64-bit one replaces it", "1.1", 0, "1.1"),
                 ("an older 32-bit one is refused", "1.0", 4, "1.1"),
                 ("a newer 32-bit one replaces the 64-bit copy", "1.2", 0, "1.2")]
        for what, version, code, installed in steps:
            with self.subTest(what):
                installer, _ = installers[version]
                result = wine(installer, ["/S"])
                self.assertEqual(result.code, code, result)
                view = installers[installed][1]
                found = entries()
                self.assertEqual({v for v, entry in found.items() if entry is not None}, {view}, found)
                self.assertEqual((found[view]["InstallLocation"], found[view]["DisplayVersion"]),
                                 (folders[view], installed))
                self.assertEqual([v for v, folder in folders.items() if find_in_prefix(folder).exists()], [view])
                target = read_shell_link(link.read_bytes())["target"]
                self.assertEqual(target.lower(), (folders[view] + "\\launch\\Demo.exe").lower())
                # One stored copy, the installed width's, in its own Program Files: the other width's,
                # which the upgrade ran, is gone with its folder.
                self.assertEqual([v for v, store in stores.items() if find_in_prefix(store).exists()], [view])
                self.assertEqual(find_in_prefix(stores[view] + "\\Uninstall.exe").read_bytes(),
                                 find_in_prefix(folders[view] + "\\Uninstall.exe").read_bytes())
        self.uninstall(entries()["/reg:32"])
        self.assertEqual(entries(), {"/reg:32": None, "/reg:64": None})
        self.assertFalse(link.exists())
        self.assertEqual([folder for folder in folders.values() if find_in_prefix(folder).exists()], [])


class Names(Installer):
    part = "names"

    def test_a_name_with_quotes_and_other_scripts_syntax_for_all_users(self):
        name = 'Zoë "Quoted" & Sons ${NSISDIR} $%PATH% $INSTDIR ;x `y` \'z\''
        folder_name = "Zoë Quoted & Sons ${NSISDIR} $%PATH% $INSTDIR x `y` 'z'"
        dist = self.bundle("dist", name, "2.5-rc1", ["app.jar"])
        installer = self.build_installer(dist, "zoë.exe", "--publisher", 'Zoë & "Co" $$', "--all-users",
                                         "--desktop-shortcut")
        # /D= must stand unquoted, and Wine quotes an argument with a blank: a folder without one.
        refused = wine(installer, ["/S", "/D=C:\\Apps\\a;b"])
        self.assertNotEqual(refused.code, 0, refused)
        self.assertFalse(unix_path("C:\\Apps").exists())
        install = "C:\\Apps\\Zoë$x"
        self.install(installer, f"/D={install}")
        folder = unix_path(install)
        self.assertEqual(self.installed_files(folder), sorted(self.distribution_files(dist) + ["Uninstall.exe"]))
        key = upgrade_id('Zoë & "Co" $$', name)
        entry = self.check_entry("HKLM", key, install, name, "2.5-rc1", 'Zoë & "Co" $$',
                                 self.installed_files(folder), (2, 5, 0, 0))
        links = [find_in_prefix("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs") / f"{folder_name}.lnk",
                 find_in_prefix("C:\\users\\Public\\Desktop") / f"{folder_name}.lnk"]
        for path in links:
            link = self.check_shortcut(path, install, dist)
        result = self.start_as_the_shortcut_would(link)
        # The launcher's log is in the ANSI code page (1252 here).
        self.assertIn(f"[Launcher] App Name = {name}".encode("cp1252").decode("latin-1"), result.lines)
        self.assertIn(f"[TestVM] option 0 = -Djava.class.path={install}\\app\\app.jar (extraInfo null)".encode("cp1252")
                      .decode("latin-1"), result.lines)

        own = folder / "notes.txt"
        own.write_text("the user's own")
        self.uninstall(entry)
        self.assertEqual(self.installed_files(folder), ["notes.txt"])
        for path in links:
            self.assertFalse(path.exists(), path)
        self.assertIsNone(registry_entry("HKLM", key))

    def test_a_name_with_line_breaks_and_tabs_in_its_own_folder(self):
        name = "Two\nLines\tand ${NSISDIR} $%PATH% $\\{"
        dist = self.bundle("dist", name, "1.0", ["app.jar"])
        self.install(self.build_installer(dist, "lines.exe", "--publisher", "P", "--folder-name", "Two Lines"))
        entry = registry_entry("HKCU", upgrade_id("P", name))
        self.assertIsNotNone(entry)
        self.assertEqual(entry["DisplayName"], name)
        self.assertTrue(entry["InstallLocation"].endswith("\\Programs\\Two Lines"), entry)
        start_menu = unix_path(entry["InstallLocation"]).parents[2] / "Roaming/Microsoft/Windows/Start Menu/Programs"
        link = self.check_shortcut(start_menu / "Two Lines.lnk", entry["InstallLocation"], dist)
        self.assertEqual(link["name"], name)
        # The programs list's own command (silenced), through NSIS's copy in the temporary folder.
        self.uninstall_through_copy(entry)
        self.assertFalse(find_in_prefix(self.stored_uninstaller("HKCU", upgrade_id("P", name))).parent.exists())
        self.assertFalse(unix_path(entry["InstallLocation"]).exists())
        self.assertIsNone(registry_entry("HKCU", upgrade_id("P", name)))

    def test_every_text_option_reaches_the_installer_as_written(self):
        hostile = " $\\t $\\n $\\r $\\\" $\\' $\\` ${NSISDIR} $%PATH% $(^Name) $$ $INSTDIR \"q\" `b` 'c' a$\\ end"
        values = {
            "app-name": "N" + hostile,
            "app-version": "1.2" + hostile,
            "publisher": "P" + hostile + " a$\\",
            "copyright": "C" + hostile + "\ttab c$\\tb",
            "folder-name": "F $%PATH% ${NSISDIR} $$ 'c' `b` $(^Name) & !x ^y",
            "menu-group": "M ${NSISDIR} $%TEMP% $(^Name) 'c' $",
            "description": "D" + hostile + " a$\\",
        }
        dist = self.bundle("texts", "Texts", "1.0", ["app.jar"])
        options = [f"--{name}={value}" for name, value in values.items() if name != "description"]
        installer = self.build_installer(dist, "texts.exe", *options,
                                         "--file-association", "tptext=" + values["description"])
        key = self.printed_id
        self.assertEqual(key, upgrade_id(values["publisher"], values["app-name"]))
        self.assertEqual(version_strings(installer), {
            "ProductName": values["app-name"], "ProductVersion": values["app-version"],
            "FileVersion": values["app-version"], "FileDescription": values["app-name"] + " installer",
            "CompanyName": values["publisher"], "LegalCopyright": values["copyright"]})
        self.install(installer)
        entry = registry_entry("HKCU", key)
        self.assertEqual((entry["DisplayName"], entry["DisplayVersion"], entry["Publisher"]),
                         (values["app-name"], values["app-version"], values["publisher"]))
        self.assertEqual(entry["InstallLocation"], self.user_programs() + "\\" + values["folder-name"])
        link = read_shell_link((self.start_menu() / values["menu-group"] / f"{values['folder-name']}.lnk")
                               .read_bytes())
        self.assertEqual(link["name"], values["app-name"])
        prog_id = f"tailpack.{key[1:9]}.tptext"
        self.assertEqual(registry_values(f"HKCU\\Software\\Classes\\{prog_id}")["@"], values["description"])
        self.uninstall(entry)
        self.assertFalse((self.start_menu() / values["menu-group"]).exists())

    def test_paths_too_long_for_windows_are_refused_before_anything_is_written(self):
        deep = self.bundle("deep", "Deep", "1.0", ["app.jar"])
        (deep / "app" / ("d" * 120) / ("e" * 100)).mkdir(parents=True)
        (deep / "app" / ("d" * 120) / ("e" * 100) / "f.txt").write_text("deep")
        proc = tailpack("installer", deep, self.dir / "deep.exe", "--publisher", "P")
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertIn(b"\\Deep\\app\\" + b"d" * 120 + b"\\" + b"e" * 100 + b" would pass the 247 characters",
                      proc.stderr)
        self.assertFalse((self.dir / "deep.exe").exists())

        # One that fits under the default folder, and a chosen folder too long for it.
        (deep / "app" / ("d" * 120) / ("e" * 100) / "f.txt").rename(deep / "app" / ("d" * 120) / "f.txt")
        (deep / "app" / ("d" * 120) / ("e" * 100)).rmdir()
        installer = self.build_installer(deep, "deep.exe", "--publisher", "P")
        rows = [("C:\\" + "L" * 130, 3, False), ("C:\\Deep", 0, True)]
        for folder, code, installed in rows:
            with self.subTest(folder):
                result = wine(installer, ["/S", f"/D={folder}"])
                self.assertEqual(result.code, code, result)
                self.assertEqual(unix_path(folder).exists(), installed)
        self.assertEqual((unix_path("C:\\Deep") / "app" / ("d" * 120) / "f.txt").read_text(), "deep")
        self.uninstall(registry_entry("HKCU", upgrade_id("P", "Deep")))


class Windows(Installer):
    part = "windows"
    shows_windows = True

    def test_the_wizards_pages_license_folder_finish_and_a_folder_with_a_separator(self):
        dist = self.bundle("wizard", "Wizard Demo", "1.0", ["app.jar"])
        license = self.write("license.rtf", rb"{\rtf1\ansi{\b Terms} of the Wizard Demo\par}")
        installer = self.build_installer(dist, "wizard.exe", "--publisher", "Wizard Works", "--license-file",
                                         license, "--menu-group", "Wizard Group")
        manifest = subprocess.run(["wrestool", "-x", "--raw", "-t", "24", str(installer)], stdout=subprocess.PIPE,
                                  check=True, timeout=60).stdout
        self.assertRegex(manifest, rb"<dpiAware[^>]*>true</dpiAware>")
        self.assertIn(b"Microsoft.Windows.Common-Controls", manifest)  # the XP style's controls
        if self.desktop is None:
            self.skipTest(wine_desktop.unavailable())
        display = self.desktop.display
        title = "Wizard Demo Setup "
        shots = ROOT / "build" / "screenshots"
        shots.mkdir(parents=True, exist_ok=True)
        launcher = self.user_programs() + "\\Wizard Demo\\launch\\Demo.exe"
        # Each page by the text of the wizard's forward button, which the page sets.
        buttons = {"license": "I &Agree", "folder": "&Install", "finish": "&Finish"}
        flows = [
            # A folder with ";": a message over the folder page, which stays; nothing is written.
            ("separator", ["/D=C:\\Wiz;ard"], [("license", False), ("folder", False), ("message", False)], 1),
            ("finish", [], [("license", False), ("folder", False), ("finish", True)], 0),
        ]
        for flow, args, pages, code in flows:
            with self.subTest(flow), tempfile.TemporaryFile() as out:
                proc = subprocess.Popen([str(WINE_RUN), str(installer), *args], stdout=out, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env=dict(os.environ, **WINE_ENV))
                try:
                    display.wait_for_window(title)
                    for page, installed in pages:
                        if page == "message":
                            # A window that the folder page had not: the message box, with the
                            # installer's name for its caption (the wizard's ends in a blank).
                            self.assertNotIn(title.strip(), windows)
                            display.wait_for_window(title.strip())
                            display.screenshot(shots / f"installer-{flow}-{page}.png")
                            self.assertFalse(find_in_prefix(launcher).exists(), page)
                            display.press("Return")  # its OK: back on the folder page
                            wait_until(lambda: title.strip() not in display.window_names(), "the message box closes")
                            self.wait_for_page(title, buttons["folder"])
                            display.press("Escape")  # cancel
                            continue
                        self.wait_for_page(title, buttons[page])
                        display.screenshot(shots / f"installer-{flow}-{page}.png")
                        self.assertEqual(find_in_prefix(launcher).exists(), installed, page)
                        windows = display.window_names()
                        display.press("Return")  # I Agree, Install, Finish (with "Run Wizard Demo" checked)
                    self.assertEqual(proc.wait(timeout=60), code)
                except AssertionError as failure:
                    out.seek(0)
                    raise AssertionError(f"{failure}\nthe installer's output:\n"
                                         + out.read().decode("latin-1")) from None
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                out.seek(0)
                lines = out.read().decode("latin-1").splitlines()
                self.assertFalse(unix_path("C:\\Wiz;ard").exists())
                self.assertEqual(any("[TestVM] main called with 0 arguments" in line for line in lines), flow == "finish",
                                 lines)
                # The application that the finish page started runs on after the wizard; the uninstall
                # below would find it running.
                wait_until(lambda: not prefix_processes("Demo.exe"), "the application the wizard started ends")
        self.assertTrue((self.start_menu() / "Wizard Group" / "Wizard Demo.lnk").is_file())
        entry = registry_entry("HKCU", upgrade_id("Wizard Works", "Wizard Demo"))
        self.uninstall(entry)
        self.assertFalse((self.start_menu() / "Wizard Group").exists())

    def test_the_programs_lists_uninstall_in_its_wizard_cancelled_then_done(self):
        """The programs list's command shows the wizard of NSIS's copy of the stored uninstaller, for the
        recorded folder (the probe cannot read the folder's field, another program's edit control):
        cancelled, it leaves everything, the stored copy too, for the next try; confirmed, nothing."""
        if self.desktop is None:
            self.skipTest(wine_desktop.unavailable())
        display = self.desktop.display
        installer = self.build_installer(self.bundle("unwizard", "Unwizard Demo", "1.0", ["app.jar"]),
                                         "unwizard.exe", "--publisher", "P")
        key = self.printed_id
        folder = "C:\\Unwizard"
        self.install(installer, f"/D={folder}")
        entry = registry_entry("HKCU", key)
        stored = find_in_prefix(self.stored_uninstaller("HKCU", key))
        installed = self.installed_files(unix_path(folder))
        title = "Unwizard Demo Uninstall "
        # The confirmation page's button, then the last page's.
        for flow, buttons in [("cancelled", ["&Uninstall"]), ("done", ["&Uninstall", "&Close"])]:
            with self.subTest(flow):
                program = entry["UninstallString"][1:-1]
                self.assertEqual(find_in_prefix(program), stored)
                started = wine(program)
                self.assertEqual(started.code, 0, started)
                display.wait_for_window(title)
                self.wait_for_page(title, buttons[0])
                for button in buttons[1:]:
                    display.press("Return")
                    self.wait_for_page(title, button)
                display.press("Escape" if flow == "cancelled" else "Return")
                wait_until(lambda: not prefix_processes(UNINSTALLER_COPY), "the uninstaller's copy ends",
                           state=lambda: process_states(UNINSTALLER_COPY))
                if flow == "cancelled":
                    self.assertEqual(registry_entry("HKCU", key), entry)
                    self.assertTrue(stored.is_file())
                    self.assertEqual(self.installed_files(unix_path(folder)), installed)
        self.assertIsNone(registry_entry("HKCU", key))
        self.assertFalse(unix_path(folder).exists())
        self.assertFalse(stored.parent.exists())
        self.assertFalse((self.start_menu() / "Unwizard Demo.lnk").exists())

    def test_file_associations_for_one_user_and_for_all_in_the_launchers_width(self):
        dist = self.bundle("assoc", "Assoc Demo", "1.0", ["app.jar"])
        document = "C:\\Docs\\my file.tpdemo"
        unix_path(document).parent.mkdir(parents=True, exist_ok=True)
        unix_path(document).write_text("a document")
        rows = [("HKCU", [], self.user_programs() + "\\Assoc Demo"),
                ("HKLM", ["--all-users"],
                 "C:\\Program Files\\Assoc Demo" if WIDE else "C:\\Program Files (x86)\\Assoc Demo")]
        for root, options, folder in rows:
            with self.subTest(root):
                installer = self.build_installer(dist, f"assoc-{root}.exe", "--publisher", "P", "--file-association",
                                                 "tpdemo=Demo Document", "--file-association", ".TPDX", *options)
                key = self.printed_id
                self.install(installer)
                entry = registry_entry(root, key)
                self.assertEqual(entry["InstallLocation"], folder)
                if root == "HKLM":  # only in the view of the launcher's width (HKCU's is one view)
                    self.assertIsNone(registry_values(f"HKLM\\{UNINSTALL_KEY}{key}", "/reg:32" if WIDE else "/reg:64"))
                classes = f"{root}\\Software\\Classes"
                commands = {}
                for extension, description in [("tpdemo", "Demo Document"), ("tpdx", "Assoc Demo file (.TPDX)")]:
                    prog_id = f"tailpack.{key[1:9]}.{extension}"
                    extension_key = registry_tree(f"{classes}\\.{extension}")
                    self.assertEqual(extension_key[""]["@"], prog_id)
                    self.assertIn(prog_id, extension_key["OpenWithProgids"])
                    file_type = registry_tree(f"{classes}\\{prog_id}")
                    self.assertEqual(file_type[""]["@"], description)
                    self.assertEqual(file_type["DefaultIcon"]["@"], folder + "\\launch\\Demo.exe,0")
                    commands[extension] = file_type["shell\\open\\command"]["@"]
                # Opening the document as the shell would: the registered command with the file for %1.
                command = commands["tpdemo"]
                args = split_command_line(command.replace("%1", document))
                result = wine(args[0], args[1:], cwd=unix_path("C:\\Docs"))
                self.assertEqual(result.code, 0, result)
                self.assertIn("[TestVM] main called with 1 arguments", result.lines)
                self.assertIn(f"[TestVM] main argument 0 = {document}", result.lines)

                # An extension another program took since stays that program's.
                taken = wine("reg", ["add", f"{classes}\\.tpdx", "/ve", "/d", "Other.Program", "/f", REG_VIEW])
                self.assertEqual(taken.code, 0, taken)
                self.uninstall(entry)
                self.assertEqual(registry_values(f"{classes}\\.tpdx"), {"@": "Other.Program"})
                self.assertIsNone(registry_values(f"{classes}\\.tpdemo"))
                for extension in ["tpdemo", "tpdx"]:
                    self.assertIsNone(registry_values(f"{classes}\\tailpack.{key[1:9]}.{extension}"))
                wine("reg", ["delete", f"{classes}\\.tpdx", "/f", REG_VIEW])
                self.assertFalse(find_in_prefix(folder).exists())


USER_ENVIRONMENT = "HKCU\\Environment"
SYSTEM_ENVIRONMENT = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"


def path_value(key: str):
    """(type, text) of the key's Path value as reg query shows it, or None without one."""
    result = wine("reg", ["query", key, "/v", "Path"])
    if result.code != 0:
        return None
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        fields = line.strip().split("    ", 2)
        if len(fields) >= 2 and fields[0].lower() == "path":
            return fields[1], fields[2] if len(fields) == 3 else ""
    raise AssertionError(f"reg query shows no Path value: {result}")


def set_path(key: str, value):
    """Sets the key's Path value (an expandable string), or removes it for None."""
    args = ["delete", key, "/v", "Path", "/f"] if value is None else \
        ["add", key, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", value, "/f"]
    result = wine("reg", args)
    assert result.code == 0 or value is None, result


class PathEntry(Installer):
    part = "path"
    shows_windows = True

    def test_the_launchers_folder_on_path_and_exactly_its_entry_removed(self):
        dist = self.bundle("dist1", "Path Tool", "1.0", ["app.jar"])
        first = self.build_installer(dist, "tool-1.0-setup.exe", "--publisher", "Demo Works", "--add-to-path")
        second = self.build_installer(self.bundle("dist2", "Path Tool", "1.1", ["app.jar"]), "tool-1.1-setup.exe",
                                      "--publisher", "Demo Works", "--add-to-path")
        # Before, around the entry: empty entries, a variable, a separator at the end.
        for before in ["C:\\a;;%SystemRoot%\\b;", None]:
            with self.subTest(before=before):
                set_path(USER_ENVIRONMENT, before)
                self.install(first, "/D=C:\\PathTool1")
                joined = (before + ";" if before else "") + "C:\\PathTool1\\launch"
                self.assertEqual(path_value(USER_ENVIRONMENT), ("REG_EXPAND_SZ", joined))
                # An upgrade into another folder: the old copy's uninstaller takes its entry out.
                self.install(second, "/D=C:\\PathTool2")
                self.assertEqual(path_value(USER_ENVIRONMENT),
                                 ("REG_EXPAND_SZ", (before + ";" if before else "") + "C:\\PathTool2\\launch"))
                result = wine(find_in_prefix("C:\\PathTool2\\Uninstall.exe"), ["/S", "_?=C:\\PathTool2"])
                self.assertEqual(result.code, 0, result)
                self.assertEqual(path_value(USER_ENVIRONMENT), None if before is None else ("REG_EXPAND_SZ", before))
                for folder in ("PathTool1", "PathTool2"):
                    shutil.rmtree(PREFIX / "drive_c" / folder, True)

    def test_a_path_longer_than_nsis_strings_is_left_whole(self):
        long_path = ";".join(f"C:\\long\\folder{i:03}" for i in range(80))
        self.assertGreater(len(long_path), 1024)
        set_path(USER_ENVIRONMENT, long_path)
        self.addCleanup(set_path, USER_ENVIRONMENT, None)
        installer = self.build_installer(self.bundle("dist", "Long Path Tool", "1.0", ["app.jar"]),
                                         "long-1.0-setup.exe", "--publisher", "Demo Works", "--add-to-path")
        result = wine(installer, ["/S", "/D=C:\\LongPathTool"])
        self.assertEqual(result.code, 7, result)
        self.assertTrue(find_in_prefix("C:\\LongPathTool\\launch\\Demo.exe").is_file())
        self.assertEqual(path_value(USER_ENVIRONMENT), ("REG_EXPAND_SZ", long_path))
        result = wine(find_in_prefix("C:\\LongPathTool\\Uninstall.exe"), ["/S", "_?=C:\\LongPathTool"])
        self.assertEqual(result.code, 0, result)
        self.assertEqual(path_value(USER_ENVIRONMENT), ("REG_EXPAND_SZ", long_path))

        # In the wizard, the finish page says so.
        if self.desktop is None:
            self.skipTest(wine_desktop.unavailable())
        display = self.desktop.display
        title = "Long Path Tool Setup "
        with tempfile.TemporaryFile() as out:
            proc = subprocess.Popen([str(WINE_RUN), str(installer), "/D=C:\\LongPathWizard"], stdout=out,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=dict(os.environ, **WINE_ENV))
            try:
                display.wait_for_window(title)
                self.wait_for_page(title, "&Install")
                display.press("Return")
                self.wait_for_page(title, "&Finish")
                read = wine(wine_desktop.PROBE, ["read", title, "5"], timeout=120)
                texts = " ".join(line[len("text: "):] for line in read.lines if line.startswith("text: "))
                self.assertIn("PATH was not changed: it is longer than this installer can write back whole", texts)
                display.press("Return")  # Finish
                self.assertEqual(proc.wait(timeout=60), 7)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        self.assertEqual(path_value(USER_ENVIRONMENT), ("REG_EXPAND_SZ", long_path))

    def test_for_all_users_the_system_path(self):
        system_before = path_value(SYSTEM_ENVIRONMENT)
        self.assertIsNotNone(system_before)
        user_before = path_value(USER_ENVIRONMENT)
        installer = self.build_installer(self.bundle("dist", "System Tool", "1.0", ["app.jar"]),
                                         "system-1.0-setup.exe", "--publisher", "Demo Works", "--add-to-path",
                                         "--all-users")
        self.install(installer, "/D=C:\\SystemTool")
        self.assertEqual(path_value(SYSTEM_ENVIRONMENT),
                         ("REG_EXPAND_SZ", system_before[1] + ";C:\\SystemTool\\launch"))
        self.assertEqual(path_value(USER_ENVIRONMENT), user_before)
        result = wine(find_in_prefix("C:\\SystemTool\\Uninstall.exe"), ["/S", "_?=C:\\SystemTool"])
        self.assertEqual(result.code, 0, result)
        self.assertEqual(path_value(SYSTEM_ENVIRONMENT), ("REG_EXPAND_SZ", system_before[1]))


class Building(Installer):
    part = "building"

    def test_refusals_write_nothing(self):
        dist = self.bundle("dist", "Refused", "1.0", ["app.jar"])
        untailed = self.bundle("untailed", "Refused", "1.0", ["app.jar"])
        shutil.copy(LAUNCHER, untailed / "launch" / "Demo.exe")
        no_record = self.bundle("norecord", "Refused", "1.0", ["app.jar"])
        (no_record / "start-command.txt").unlink()
        no_start_file = self.bundle("nostartfile", "Refused", "1.0", ["app.jar"])
        (no_start_file / "BrindleApps" / "StartArguments").unlink()
        anonymous = self.bundle("anonymous", "", "", ["app.jar"])
        cases = [
            # Every missing value in one line.
            ([anonymous, "a.exe"], 2, b"give --app-name (the launcher's tail names no application), --app-version "
             b"(the launcher's tail names no version), --vendor (the launcher's version block names no company)\n"),
            ([untailed, "a.exe", "--publisher", "P"], 1, b"carries no wrapper tail"),
            ([no_record, "a.exe", "--publisher", "P"], 1, b"made by tailpack bundle"),
            ([no_start_file, "a.exe", "--publisher", "P"], 1, b"BrindleApps/StartArguments"),
            ([dist, "setup.exe", "--publisher", "P"], 2, b"setup.exe"),
            ([dist, "a.msi", "--publisher", "P"], 2, b".exe"),
            ([dist, "a.exe"], 2, b"give --vendor"),
            ([dist, "a.exe", "--publisher", "P", "--app-version", "beta"], 2, b"--app-version"),
            ([dist, "a.exe", "--publisher", "P", "--app-name", "???"], 2, b"--folder-name"),
            ([dist, "a.exe", "--publisher", "P", "--makensis", str(self.dir / "none")], 1, b"cannot run"),
            ([dist, "a.exe", "--publisher", "P", "--upgrade-id", "1234"], 2, b"--upgrade-id"),
            ([dist, "a.exe", "--publisher", "P", "--file-association", "a b"], 1, b"extension"),
            ([dist, "a.exe", "--publisher", "P", "--license-file", str(self.dir / "none.txt")], 1, b"license"),
        ]
        self.assert_refusals("installer", cases)

    def test_signing_order_launcher_with_its_tail_then_the_installer_last(self):
        dist = self.bundle("dist", "Signed", "3.0", ["app.jar"])
        launcher = dist / "launch" / "Demo.exe"
        self.sign(launcher, self.dir / "signed.exe")
        shutil.copy(self.dir / "signed.exe", launcher)
        installer = self.build_installer(dist, "signed-unsigned.exe", "--publisher", "P")
        self.sign(installer, self.dir / "signed-installer.exe")
        # The installer's own check of its data passes with the signature after it.
        self.install(self.dir / "signed-installer.exe", "/D=C:\\Signed")
        installed = unix_path("C:\\Signed\\launch\\Demo.exe")
        self.assertEqual(installed.read_bytes(), launcher.read_bytes())
        self.uninstall(registry_entry("HKCU", upgrade_id("P", "Signed")))

        # A tail put on after signing lies outside what the signature covers.
        late = self.bundle("late", "Late", "3.0", ["app.jar"])
        self.sign(LAUNCHER, self.dir / "signed-bare.exe")
        (late / "launch" / "Demo.exe").write_bytes((self.dir / "signed-bare.exe").read_bytes() +
                                                   tail_bytes(["Late", "3.0"]))
        proc = tailpack("installer", late, self.dir / "late.exe", "--publisher", "P")
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertIn(b"after it was signed", proc.stderr)
        self.assertFalse((self.dir / "late.exe").exists())

    def test_the_sign_command_signs_the_uninstaller_and_the_installer(self):
        dist = self.bundle("sign", "Signing", "1.0", ["app.jar"])
        key, cert = self.make_certificate()
        sign = f"osslsigncode sign -certs '{cert}' -key '{key}' -in %1 -out %1.signed && mv %1.signed %1"
        installer = self.build_installer(dist, "signing.exe", "--publisher", "P", "--sign-command", sign)
        self.verify_signature(installer, cert)
        self.install(installer, "/D=C:\\Signing")
        self.verify_signature(unix_path("C:\\Signing\\Uninstall.exe"), cert)
        self.verify_signature(find_in_prefix(self.stored_uninstaller("HKCU", upgrade_id("P", "Signing"))), cert)
        self.uninstall(registry_entry("HKCU", upgrade_id("P", "Signing")))
        cases = [(["--sign-command", "false %1"], 1, b"UninstFinalize command returned"), (["--sign-command", "true"], 2, b"%1")]
        for options, code, message in cases:
            out = self.dir / "unsigned.exe"
            proc = tailpack("installer", dist, out, "--publisher", "P", *options)
            self.assertEqual(proc.returncode, code, proc.stderr)
            self.assertIn(message, proc.stderr)
            self.assertFalse(out.exists())

    def test_progress_lines_and_the_compressors(self):
        dist = self.bundle("packed", "Packed", "1.0", ["app.jar"])
        count = len([p for p in dist.rglob("*") if p.is_file() and p.name != "start-command.txt"])
        for compressor in [None, "zlib", "bzip2"]:
            with self.subTest(compressor):
                script = self.dir / f"{compressor}.nsi"
                options = ["--compressor", compressor] if compressor else []
                out = self.build_installer(dist, f"packed-{compressor}.exe", "--publisher", "P", "--script", script,
                                           *options)
                proc_out = self.printed
                name = compressor or "lzma"
                self.assertRegex(proc_out, rf"compressing {count} files, [0-9.]+ MB, with {name} \(solid\)")
                lines = proc_out.splitlines()
                packed = [i for i, line in enumerate(lines) if "makensis: packed app/app.jar (" in line]
                ready = [i for i, line in enumerate(lines) if " is ready " in line]
                self.assertEqual(len(packed), 1, proc_out)
                self.assertLess(packed[0], ready[0])
                self.assertIn(f"SetCompressor /SOLID {name}\n", script.read_text(encoding="utf-8-sig"))
        self.install(out, "/D=C:\\Packed")
        self.assertEqual(unix_path("C:\\Packed\\launch\\Demo.exe").read_bytes(), (dist / "launch" / "Demo.exe").read_bytes())
        self.uninstall(registry_entry("HKCU", upgrade_id("P", "Packed")))
        refused = tailpack("installer", dist, self.dir / "z.exe", "--publisher", "P", "--compressor", "zstd")
        self.assertEqual(refused.returncode, 2, refused.stderr)


if __name__ == "__main__":
    unittest.main()
