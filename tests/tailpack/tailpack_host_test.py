"""The host tailpack against the Linux launcher: usage, write/show round trips
read back by the launcher itself, every refusal, and a bundle that starts a
Java application with the machine's JDK."""

import os
import subprocess
import unittest

from harness import CAPACITIES, FIELD_NAMES, MARKER, VM_SANITIZER_OPTIONS, Fixture, find_jdk, host_build, run_native
from tailpack_tool import OPTIONS, digest, field_args, field_log_line, latin1, show_json, tailpack, tailpack_path

LAUNCHER = host_build() / "launcher"


class Usage(Fixture):
    def test_help_on_the_tool_and_every_command(self):
        for args in (["--help"], ["-h"], ["help"], ["write", "--help"], ["show", "--help"], ["bundle", "-h"]):
            with self.subTest(args=args):
                proc = tailpack(*args)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertIn(b"Usage: tailpack", proc.stdout)
                self.assertEqual(proc.stderr, b"")
        self.assertIn(b"--signature-public-key V", tailpack("write", "--help").stdout)
        self.assertIn(b"--runtime-name NAME", tailpack("bundle", "--help").stdout)
        for command in ("stamp", "bundle"):
            with self.subTest(identity=command):
                shown = tailpack(command, "--help").stdout
                self.assertIn(b"--icon APP.ico", shown)
                self.assertIn(b"--file-version V", shown)

    def test_bad_usage_exits_2_with_one_line(self):
        out = self.dir / "out"
        cases = [
            [], ["frobnicate"], ["write"], ["write", LAUNCHER], ["write", LAUNCHER, out, "extra-positional"],
            ["write", LAUNCHER, out, "--app-name"], ["write", LAUNCHER, out, "--bogus"],
            ["write", LAUNCHER, out, "--app-name", "a", "--app-name", "b"], ["write", LAUNCHER, out, "--replace=yes"],
            ["show"], ["show", LAUNCHER, LAUNCHER], ["show", "--yaml", LAUNCHER],
            ["bundle", LAUNCHER, out, "--main-class", "Main"], ["bundle", LAUNCHER, out, "--runtime", find_jdk()],
            ["stamp"], ["stamp", LAUNCHER, out], ["stamp", LAUNCHER, out, "--bogus", "x"],
            ["stamp", LAUNCHER, out, "--icon"], ["bundle", LAUNCHER, out, "--runtime", find_jdk(), "--icon"],
        ]
        for args in cases:
            with self.subTest(args=args):
                proc = tailpack(*args)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assertTrue(proc.stderr.startswith(b"tailpack"), proc.stderr)
                self.assertFalse(out.exists())


class RoundTrip(Fixture):
    """What `write` writes, `show` prints and the launcher reads alike."""

    def check_round_trip(self, values, extras=()):
        out = self.dir / "packed"
        args = field_args(values)
        for extra in extras:
            args += ["--extra", extra]
        proc = tailpack("write", LAUNCHER, out, *args)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        expected = [latin1(v) if v is not None else b"" for v in values]

        shown = show_json(out)
        self.assertEqual(shown["offset"], LAUNCHER.stat().st_size)
        self.assertEqual(shown["kind"], "linux-elf")
        self.assertEqual([shown["fields"][name].encode("latin-1") for name in FIELD_NAMES], expected)
        self.assertEqual([e.encode("latin-1") for e in shown["extra"]], [latin1(e) for e in extras])
        self.assertEqual(shown["warnings"], [])
        self.assertEqual(out.read_bytes(), LAUNCHER.read_bytes() + MARKER + b"".join(
            v + b"\0" for v in expected + [latin1(e) for e in extras]))

        result = run_native(out)
        self.assertIn(b"[Launcher] Found tail marker\n", result.stdout)
        self.assertNotIn(b"STRING TOO LONG", result.stdout)
        for name, value in zip(FIELD_NAMES, expected):
            self.assertIn(field_log_line(name, value), result.stdout, name)

    def test_all_fields(self):
        self.check_round_trip(["Demo App", "1.2.3", "17", "4", "700", "30820222" + "AB" * 546, "1", "temp_user", "/S",
                               "https://example.invalid/update?x=1&y=2"])

    def test_empty_fields(self):
        self.check_round_trip([None] * 10)
        self.check_round_trip([None, "", None, None, None, None, None, "word", None, None])

    def test_longest_values_read_whole(self):
        self.check_round_trip([chr(ord("a") + i) * (capacity - 2) for i, capacity in enumerate(CAPACITIES)])

    def test_extra_strings(self):
        self.check_round_trip(["App", None, None, None, None, None, None, None, None, "0"],
                              ["D", "1", "", "/REPAIR", "/REINSTALL"])

    def test_control_and_high_bytes_pass_unchanged(self):
        self.check_round_trip([b"line\r\nbreak", b"\x1a", b"C:\\Program Files\\x", b"caf\xe9", b"\x1dC*P", None,
                               b"\t", b"\x7f\x80\xff", b"-S", b" "], [b"\r\n\x1a"])

    def test_text_show(self):
        out = self.dir / "packed"
        self.assertEqual(tailpack("write", LAUNCHER, out, "--app-name", "Demo", "--install-type", "a\r\nb",
                                  "--extra", "D").returncode, 0)
        lines = tailpack("show", out).stdout.decode().split("\n")
        self.assertEqual(lines[0], f"Wrapper tail at offset {LAUNCHER.stat().st_size}")
        self.assertEqual(lines[1:13], ["App Name = Demo", "App Version = ", "JRE Version = ", "GU Version = ",
                                       "Min Splash MS = ", "Signature Public Key = ", "Can Override Splash = ",
                                       "Install Type = a\\x0d\\x0ab", "Silent Parameter = ", "Update URL = ",
                                       "Extra 1 = D", ""])


class Refusals(Fixture):
    def refused(self, proc, *phrases):
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
        for phrase in phrases:
            self.assertIn(phrase.encode(), proc.stderr)

    def leftovers(self):
        return sorted(p.name for p in self.dir.iterdir() if ".tailpack-" in p.name)

    def test_value_reaching_its_limit(self):
        out = self.dir / "out"
        for name, option, capacity in zip(FIELD_NAMES, OPTIONS, CAPACITIES):
            with self.subTest(field=name):
                self.refused(tailpack("write", LAUNCHER, out, option, "v" * (capacity - 1)), name,
                             str(capacity - 2))
                self.assertFalse(out.exists())
        self.assertEqual(self.leftovers(), [])

    def test_existing_tail_and_replace(self):
        first, second = self.dir / "first", self.dir / "second"
        self.assertEqual(tailpack("write", LAUNCHER, first, "--app-name", "Old" * 300, "--extra", "old").returncode, 0)
        self.refused(tailpack("write", first, second, "--app-name", "New"), "already carries a wrapper tail",
                     "--replace")
        self.assertFalse(second.exists())

        proc = tailpack("write", first, second, "--replace", "--app-name", "New")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        shown = show_json(second)
        self.assertEqual(shown["fields"]["App Name"], "New")
        self.assertEqual(shown["extra"], [])
        self.assertEqual(second.read_bytes(), LAUNCHER.read_bytes() + MARKER + b"New\0" + b"\0" * 9)

    def test_failure_leaves_out_as_it_was_and_the_input_unchanged(self):
        packed, out = self.dir / "packed", self.dir / "out"
        tailpack("write", LAUNCHER, packed, "--app-name", "A")
        out.write_bytes(b"previous content")
        before = digest(packed)
        self.refused(tailpack("write", packed, out, "--app-name", "B"))
        self.refused(tailpack("write", LAUNCHER, out, "--update-url", "u" * 4999), "Update URL")
        self.assertEqual(out.read_bytes(), b"previous content")
        self.assertEqual(self.leftovers(), [])

        self.assertEqual(tailpack("write", packed, out, "--replace", "--app-name", "B").returncode, 0)
        self.assertEqual(digest(packed), before)
        self.assertTrue(os.access(out, os.X_OK))
        self.refused(tailpack("write", packed, packed, "--replace"), "LAUNCHER itself")
        self.assertEqual(digest(packed), before)

    def test_not_an_executable_needs_force(self):
        script, out = self.write("script.sh", b"#!/bin/sh\necho hi\n"), self.dir / "out"
        self.refused(tailpack("write", script, out), "--force")
        self.assertFalse(out.exists())
        self.assertEqual(tailpack("write", script, out, "--force", "--app-name", "X").returncode, 0)
        self.assertEqual(show_json(out)["fields"]["App Name"], "X")
        self.assertEqual(show_json(out)["kind"], "other")

    def test_trailing_data_needs_force_and_the_launcher_still_reads_the_tail(self):
        junk = self.write("junk", LAUNCHER.read_bytes() + b"an appended payload")
        out = self.dir / "out"
        self.refused(tailpack("write", junk, out), "19 bytes of unknown data", "--force")
        self.assertEqual(tailpack("write", junk, out, "--force", "--app-name", "Kept").returncode, 0)
        out.chmod(0o755)
        self.assertIn(b"[Launcher] App Name = Kept\n", run_native(out).stdout)

    def test_show_without_a_tail(self):
        for path in (LAUNCHER, self.dir / "missing", self.dir):
            with self.subTest(path=path):
                self.refused(tailpack("show", path))
        self.assertIn(b"no wrapper tail", tailpack("show", LAUNCHER).stderr)

    def test_pipes_and_devices_are_not_read(self):
        fifo = self.dir / "fifo"
        os.mkfifo(fifo)
        for path in (fifo, "/dev/zero"):
            with self.subTest(path=path):
                for command in (["show", path], ["write", path, self.dir / "out"]):
                    result = tailpack(*command)
                    self.refused(result)
                    self.assertIn(b"is not a regular file", result.stderr)
        self.assertFalse((self.dir / "out").exists())


class Bundle(Fixture):
    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()

    def make_application(self):
        source = self.write("src/demo/Hello.java", b"""package demo;
public class Hello {
    public static void main(String[] args) {
        System.out.println("args=" + String.join("|", args));
        System.out.println("text=" + System.getProperty("demo.text"));
        System.out.println("home=" + System.getProperty("java.home"));
        System.out.println("util=" + demo.util.Util.NAME);
    }
}
""")
        util = self.write("src/demo/util/Util.java", b"package demo.util;\npublic class Util { public static final String NAME = \"from the second jar\"; }\n")
        subprocess.run([self.jdk / "bin" / "javac", "-d", self.dir / "classes", source, util], check=True)
        subprocess.run([self.jdk / "bin" / "jar", "cf", self.dir / "hello.jar", "-C", self.dir / "classes",
                        "demo/Hello.class"], check=True)
        subprocess.run([self.jdk / "bin" / "jar", "cf", self.dir / "util.jar", "-C", self.dir / "classes", "demo/util"],
                       check=True)
        return [self.dir / "hello.jar", self.dir / "util.jar"]

    def test_bundle_starts_the_application_with_the_real_jdk(self):
        jars = self.make_application()
        dist = self.dir / "dist"
        text = "a b 'c' \"d\" $HOME `x` ;"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--runtime-name", "std", "--main-class",
                        "demo.Hello", "--jar", jars[0], "--jar", jars[1], "--jvm-option", f"-Ddemo.text={text}",
                        "--jvm-option", "-Xmx64m", "--app-name", "Hello", "--launcher-name", "hello")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(sorted(p.name for p in dist.iterdir()),
                         ["BrindleApps", "app", "launch", "rt-std-17-full", "start.sh"])
        self.assertEqual((dist / "BrindleApps" / "JreNameOverride").read_bytes(), b"std")
        self.assertEqual(sorted(p.name for p in (dist / "app").iterdir()), ["hello.jar", "util.jar"])
        library = dist / "rt-std-17-full" / "lib" / "server" / "libjvm.so"
        self.assertTrue(library.is_file() and not library.is_symlink())
        self.assertEqual(show_json(dist / "launch" / "hello")["fields"]["App Name"], "Hello")
        self.assertEqual(sorted(p.name for p in self.dir.iterdir() if ".tailpack-" in p.name), [])

        result = run_native(dist / "start.sh", ["one", "two words", "$x"], cwd=self.dir, env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        self.assertIn("[Launcher] App Name = Hello", result.lines)
        self.assertIn("JRE name overridden to std", result.lines)
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-full", result.lines)
        self.assertIn(f"[Launcher] JRE path is {dist}/rt-std-17-full", result.lines)
        self.assertIn(f"[Launcher]\t Arg[1]=-Ddemo.text={text}", result.lines)
        self.assertIn(f"[Launcher]\t Arg[4]={dist}/app/hello.jar;{dist}/app/util.jar", result.lines)
        self.assertIn("args=one|two words|$x", result.lines)
        self.assertIn(f"text={text}", result.lines)
        self.assertIn(f"home={dist}/rt-std-17-full", result.lines)
        self.assertIn("util=from the second jar", result.lines)

    def test_bundle_without_a_runtime_name_uses_the_default(self):
        jars = self.make_application()
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--main-class", "demo.Hello", "--jar", jars[0],
                        "--jar", jars[1], "--prefix", "java", "--rest", "jdk-debian")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertFalse((dist / "BrindleApps").exists())
        result = run_native(dist / "start.sh", env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        self.assertIn("No JRE name override!", result.lines)
        self.assertIn("[Launcher] Located existing JRE runtime = java--17-jdk-debian", result.lines)
        self.assertIn("args=", result.lines)


class BundleRefusals(Fixture):
    def setUp(self):
        super().setUp()
        self.runtime = self.mkdir("runtime")
        self.write("runtime/lib/server/libjvm.so", b"not really")
        self.write("runtime/release", b'JAVA_VERSION="21.0.1"\n')
        self.jar = self.write("app.jar", b"PK")

    def bundle(self, out, *extra):
        return tailpack("bundle", LAUNCHER, out, "--runtime", self.runtime, "--main-class", "demo.Main",
                        "--jar", self.jar, *extra)

    def assert_nothing_left(self, out):
        self.assertFalse(os.path.lexists(out))
        self.assertEqual([p.name for p in out.parent.iterdir() if ".tailpack-" in p.name], [])

    def test_layout_from_a_small_runtime(self):
        out = self.dir / "dist"
        proc = self.bundle(out, "--runtime-name", "lts")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual((out / "rt-lts-21-full" / "lib" / "server" / "libjvm.so").read_bytes(), b"not really")
        script = (out / "start.sh").read_text()
        self.assertIn("exec \"$here\"'/launch/launcher' -cp \"$here\"'/app/app.jar' 'demo.Main' \"$@\"", script)

    def test_refusals_leave_nothing(self):
        cases = [
            (["--runtime-name", "has-dash"], "dash"),
            (["--runtime-version", "17u5"], "decimal"),
            (["--prefix", "a-b"], "prefix"),
            (["--rest", "x.plugin"], ".plugin"),
            (["--jvm-option", "Xmx1g"], "main class"),
            (["--launcher-folder", "bin"], "bin"),
            (["--app-name", "n" * 1023], "App Name"),
            (["--icon", self.jar], "apply to the Windows launcher only"),
            (["--product-name", "Demo"], "apply to the Windows launcher only"),
        ]
        out = self.dir / "dist"
        for extra, phrase in cases:
            with self.subTest(extra=extra):
                proc = self.bundle(out, *extra)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertIn(phrase.encode(), proc.stderr)
                self.assert_nothing_left(out)

    def test_runtime_without_a_vm_library(self):
        (self.runtime / "lib" / "server" / "libjvm.so").unlink()
        out = self.dir / "dist"
        proc = self.bundle(out)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"libjvm.so", proc.stderr)
        self.assert_nothing_left(out)

    def test_existing_out_is_left_alone(self):
        out = self.mkdir("dist")
        self.write("dist/keep", b"mine")
        proc = self.bundle(out)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"already exists", proc.stderr)
        self.assertEqual([p.name for p in out.iterdir()], ["keep"])

    def test_failure_half_way_removes_the_partial_folder(self):
        os.mkfifo(self.runtime / "lib" / "a-pipe")
        out = self.dir / "dist"
        proc = self.bundle(out)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"neither a file nor a folder", proc.stderr)
        self.assert_nothing_left(out)

    def test_launcher_inside_a_bin_folder(self):
        out = self.mkdir("bin") / "dist"
        proc = self.bundle(out)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"bin folder", proc.stderr)
        self.assert_nothing_left(out)

    def test_out_inside_the_runtime(self):
        out = self.runtime / "dist"
        proc = self.bundle(out)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"inside the runtime", proc.stderr)
        self.assert_nothing_left(out)


class MarkerAbsence(unittest.TestCase):
    def test_tailpack_holds_no_copy_of_the_marker(self):
        data = tailpack_path().read_bytes()
        self.assertGreater(len(data), 10000)
        self.assertNotIn(MARKER, data)


if __name__ == "__main__":
    unittest.main()
