"""The console variant of the Windows launcher, run under Wine: `bundle
--console` and `stamp --console` make a Windows CUI image (Subsystem 3) with a
valid CheckSum while the default stays the GUI one, and typed at cmd the tool
writes to the console's streams, cmd waits for it and sees its exit code (0,
1, System.exit's), with no launcher log in its output: on the test VM, on
real HotSpot through the bridge (shutdown hooks run, the code is the VM's),
and for Ant's -version.

Wine gives a GUI program started from cmd cmd's streams and waits for it,
which Windows does not: the image's Subsystem is what Windows decides by,
so every run here checks the header too."""

import os
import shlex
import shutil
import struct
import subprocess
import unittest
from pathlib import Path

from harness import ROOT, Fixture, to_windows_path, win32_build, windows_build
from hotspot_runtime import make_runtime_folder, run_wine_to_files
from jar_fixtures import jar_bytes
from java_fixtures import compile_jars
from pe_checksum import pe_checksum, stored_checksum
from start_anywhere_cases import ANT_VERSION_LINE, ant_bundle, stand_in_runtime, tool_lines, tools_installed
from tailpack_tool import tailpack

LAUNCHER = win32_build() / "launcher.exe"
TEST_VM = win32_build() / "testvm" / "jvm.dll"
BRIDGE = win32_build() / "hotspot-bridge" / "jvm.dll.so"
GUI, CONSOLE = 2, 3
PREFIX = Path(os.environ.get("LAUNCHER_WINEPREFIX", ROOT / "build" / "wineprefix"))

TOOL_SOURCE = """package tool;
public class Main {
    public static void main(String[] args) {
        Runtime.getRuntime().addShutdownHook(new Thread(() -> System.out.println("tool: shutdown hook ran")));
        System.out.println("tool: out " + String.join(" ", args));
        System.err.println("tool: err");
        if (args[0].equals("throw")) throw new IllegalStateException("thrown on purpose");
        if (!args[0].equals("return")) System.exit(Integer.parseInt(args[0]));
    }
}
"""


def subsystem(path) -> int:
    data = path.read_bytes()
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    return struct.unpack_from("<H", data, optional + 68)[0]


def in_cmd(exe, *args):
    """What `cmd /c "tool args & echo code=%ERRORLEVEL%"` shows, the code
    read after the tool ended (delayed expansion); the streams are cmd's."""
    line = " ".join([to_windows_path(exe), *args]) + " & echo code=!ERRORLEVEL!"
    return run_wine_to_files("cmd", ["/v:on", "/c", line])


class ConsoleImage(Fixture):
    def assert_console_image(self, path):
        data = path.read_bytes()
        self.assertEqual(subsystem(path), CONSOLE)
        self.assertEqual(stored_checksum(data), pe_checksum(data))

    def test_bundle_and_stamp_make_the_console_variant_and_the_gui_one_stays_the_default(self):
        runtime = stand_in_runtime(self.dir / "runtime", "bin/server/jvm.dll", TEST_VM.read_bytes())
        jar = self.write("app.jar", jar_bytes())
        for console in (False, True):
            with self.subTest(console=console):
                dist = self.dir / f"dist-{console}"
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", runtime, "--jar", jar, "--main-class",
                                "demo.Main", "--launcher-name", "tool.exe", *(["--console"] if console else []))
                self.assertEqual(proc.returncode, 0, proc.stderr)
                launcher = dist / "launch" / "tool.exe"
                self.assertEqual(subsystem(launcher), CONSOLE if console else GUI)
                data = launcher.read_bytes()
                self.assertEqual(stored_checksum(data), pe_checksum(data))
                # A tool's log goes nowhere unless --log says where; a windowed application's goes to
                # the user's local data.
                log_target = dist / "BrindleApps" / "LogTarget"
                self.assertEqual(log_target.read_text() if log_target.exists() else None,
                                 "none" if console else "<LOCALAPPDATA>/tool/launcher.log")
                self.assertEqual("interface console\n" in (dist / "start-command.txt").read_text(), console)

        dist = self.dir / "logged"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", runtime, "--jar", jar, "--main-class", "demo.Main",
                        "--console", "--log", "stderr")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual((dist / "BrindleApps" / "LogTarget").read_text(), "stderr")

        # stamp makes an existing launcher, with its tail, the console one and back.
        console, gui = self.dir / "console.exe", self.dir / "gui.exe"
        proc = tailpack("stamp", self.dir / "dist-False" / "launch" / "tool.exe", console, "--console")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assert_console_image(console)
        self.assertEqual(console.read_bytes()[-200:], (self.dir / "dist-False" / "launch" / "tool.exe").read_bytes()[-200:])
        proc = tailpack("stamp", console, gui, "--gui")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(subsystem(gui), GUI)
        self.assertEqual(stored_checksum(gui.read_bytes()), pe_checksum(gui.read_bytes()))

    @unittest.skipUnless(shutil.which("osslsigncode") and shutil.which("openssl"), "osslsigncode is not installed")
    def test_a_signed_launcher_is_refused(self):
        key, cert = self.dir / "key.pem", self.dir / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=tailpack test signer"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        signed = self.dir / "signed.exe"
        subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", LAUNCHER, "-out", signed],
                       check=True, stdout=subprocess.DEVNULL)
        out = self.dir / "out.exe"
        proc = tailpack("stamp", signed, out, "--console")
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
        self.assertIn(b"sign", proc.stderr)
        self.assertFalse(out.exists())


class ConsoleTestVm(Fixture):
    def test_cmd_waits_for_the_tool_shows_its_output_and_sees_its_exit_code(self):
        runtime = stand_in_runtime(self.dir / "runtime", "bin/server/jvm.dll", TEST_VM.read_bytes())
        jar = self.write("app.jar", jar_bytes(("demo/Main", "demo/Exit7", "demo/MissingTool")))
        cases = [("main returns", "demo.Main", 0), ("no such class", "demo.MissingTool", 1),
                 ("System.exit(7)", "demo.Exit7", 7)]
        for name, main_class, code in cases:
            with self.subTest(name):
                dist = self.dir / main_class
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", runtime, "--jar", jar, "--main-class",
                                main_class, "--launcher-name", "tool.exe", "--console")
                self.assertEqual(proc.returncode, 0, proc.stderr)
                launcher = dist / "launch" / "tool.exe"
                self.assertEqual(subsystem(launcher), CONSOLE)
                result = in_cmd(launcher, "one", "two")
                self.assertEqual(result.code, code, result)
                lines = result.stdout.decode("latin-1").splitlines()
                # cmd's echo comes after the tool's last line: it waited.
                self.assertEqual(lines[-1], f"code={code}", result)
                if code != 1:
                    self.assertIn("[TestVM] main argument 0 = one", lines)
                    self.assertIn("[TestVM] main argument 1 = two", lines)
                # No launcher log line in the tool's output.
                self.assertEqual([line for line in lines if line.startswith("+")], [], result)


    @unittest.skipUnless(shutil.which("script"), "script (util-linux) is not installed")
    def test_a_failing_tool_in_a_console_says_why_on_its_error_stream_and_shows_no_box(self):
        # Wine gives a program a console only on a terminal: script makes one.
        runtime = stand_in_runtime(self.dir / "runtime", "bin/server/jvm.dll", TEST_VM.read_bytes())
        jar = self.write("app.jar", jar_bytes())
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", runtime, "--jar", jar, "--main-class", "demo.Main",
                        "--launcher-name", "tool.exe", "--app-name", "Tool", "--console")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        shutil.rmtree(dist / "rt-std-17-full")
        errors = self.dir / "errors.txt"
        line = f"{to_windows_path(dist / 'launch' / 'tool.exe')} 2>{to_windows_path(errors)} & echo code=!ERRORLEVEL!"
        command = " ".join(shlex.quote(str(part)) for part in [ROOT / "scripts" / "wine-run", "cmd", "/v:on", "/c",
                                                                 line])
        proc = subprocess.run(["script", "-qfec", command, "/dev/null"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertIn(b"code=1", proc.stdout, proc)
        text = errors.read_bytes().decode("latin-1").replace("\r\n", "\n")
        self.assertTrue(text.startswith("Tool: No Java runtime was found beside the application.\n\n"
                                        "The last lines of its log:\n"), text)
        self.assertIn("[Launcher] [ERROR] No JRE runtime found in", text)


@unittest.skipUnless(BRIDGE.exists(), "the HotSpot bridge is not built")
class ConsoleHotSpot(Fixture):
    def setUp(self):
        super().setUp()
        self.runtime = stand_in_runtime(self.dir / "runtime", "bin/server/jvm.dll", BRIDGE.read_bytes())

    def lay_out_runtime(self, dist):
        """The bundle's runtime folder holds only the bridge; HotSpot's lib and conf come in as links."""
        shutil.rmtree(dist / "rt-std-17-full")
        make_runtime_folder(dist / "rt-std-17-full", bridge=BRIDGE)

    def test_output_exit_codes_and_shutdown_hooks_on_hotspot(self):
        compile_jars({"tool/Main.java": TOOL_SOURCE}, self.dir / "jars", {"tool.jar": "tool"})
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.runtime, "--jar", self.dir / "jars" / "tool.jar",
                        "--main-class", "tool.Main", "--launcher-name", "tool.exe", "--console")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.lay_out_runtime(dist)
        launcher = dist / "launch" / "tool.exe"
        self.assertEqual(subsystem(launcher), CONSOLE)
        for argument, code in [("return", 0), ("throw", 1), ("7", 7), ("0", 0)]:
            with self.subTest(argument):
                result = in_cmd(launcher, argument)
                self.assertEqual(result.code, code, result)
                lines = tool_lines(result.raw_stdout)
                self.assertEqual(lines, [f"tool: out {argument}", "tool: shutdown hook ran", f"code={code}"],
                                 result)
                errors = result.stderr.decode("utf-8", "replace")
                self.assertIn("tool: err", errors)
                self.assertEqual("thrown on purpose" in errors, argument == "throw", errors)

    @unittest.skipUnless(tools_installed(), "Debian's maven and ant are not installed (scripts/setup installs them)")
    def test_ant_version_through_a_console_distribution(self):
        dist = ant_bundle(LAUNCHER, self.dir / "ant", self.runtime, True,
                          ["--console", "--launcher-name", "ant.exe"])
        self.lay_out_runtime(dist)
        launcher = dist / "launch" / "ant.exe"
        self.assertEqual(subsystem(launcher), CONSOLE)
        result = in_cmd(launcher, "-version")
        self.assertEqual(result.code, 0, result)
        lines = tool_lines(result.raw_stdout)
        self.assertEqual(len(lines), 2, result)
        self.assertTrue(lines[0].startswith(ANT_VERSION_LINE), result)
        self.assertEqual(lines[1], "code=0")


@unittest.skipUnless(shutil.which("makensis"), "makensis is not installed (scripts/setup installs nsis)")
class ConsoleInstaller(Fixture):
    def test_a_tools_installer_makes_no_start_menu_shortcut_unless_asked(self):
        runtime = stand_in_runtime(self.dir / "runtime", "bin/server/jvm.dll", TEST_VM.read_bytes())
        jar = self.write("app.jar", jar_bytes())
        # One name per build, so that the two Windows builds' suites may share the prefix.
        app = f"ConsoleTool{windows_build().bits}"
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", runtime, "--jar", jar, "--main-class", "demo.Main",
                        "--launcher-name", "tool.exe", "--app-name", app, "--app-version", "1.0", "--console")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        menu = list((PREFIX / "drive_c" / "users").glob("*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"))
        self.assertEqual(len(menu), 1, menu)
        link = menu[0] / f"{app}.lnk"
        for options, shortcut in [([], False), (["--menu-shortcut"], True)]:
            with self.subTest(options=options):
                # A folder each: the uninstaller run in place (_?=) leaves itself behind.
                name = f"{app}-{len(options)}"
                folder = PREFIX / "drive_c" / name
                self.addCleanup(shutil.rmtree, folder, True)
                installer = self.dir / f"setup-{len(options)}.exe"
                proc = tailpack("installer", dist, installer, "--publisher", "Console Works", *options)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                result = run_wine_to_files(installer, ["/S", f"/D=C:\\{name}"])
                self.assertEqual(result.code, 0, result)
                self.assertEqual(subsystem(folder / "launch" / "tool.exe"), CONSOLE)
                self.assertEqual(link.exists(), shortcut)
                result = run_wine_to_files(folder / "Uninstall.exe", ["/S", f"_?=C:\\{name}"])
                self.assertEqual(result.code, 0, result)
                self.assertFalse(link.exists())
                self.assertFalse((folder / "launch" / "tool.exe").exists())
        proc = tailpack("installer", dist, self.dir / "grouped.exe", "--publisher", "Console Works",
                        "--menu-group", "Tools")
        self.assertEqual(proc.returncode, 2)
        self.assertIn(b"--menu-group is for the Start-menu shortcut", proc.stderr)


if __name__ == "__main__":
    unittest.main()
