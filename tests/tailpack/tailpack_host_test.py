"""The host tailpack against the Linux launcher: usage, write/show round trips
read back by the launcher itself, and every refusal (the bundles that start
an application are in bundle_host_test.py)."""

import io
import json
import os
import re
import shutil
import signal
import subprocess
import time
import unittest
import zipfile
from pathlib import Path

from harness import CAPACITIES, FIELD_NAMES, MARKER, VM_SANITIZER_OPTIONS, Fixture, find_jdk, host_build, run_native
from jar_fixtures import class_bytes, jar_bytes
from tailpack_tool import (OPTIONS, digest, extra_bytes, field_args, field_bytes, field_log_line, latin1,
                           show_json, tailpack, tailpack_path)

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
        jdk = find_jdk()
        cases = [
            [], ["frobnicate"], ["write"], ["write", LAUNCHER], ["write", LAUNCHER, out, "extra-positional"],
            ["write", LAUNCHER, out, "--app-name"], ["write", LAUNCHER, out, "--bogus"],
            ["write", LAUNCHER, out, "--app-name", "a", "--app-name", "b"], ["write", LAUNCHER, out, "--replace=yes"],
            ["show"], ["show", LAUNCHER, LAUNCHER], ["show", "--yaml", LAUNCHER],
            ["bundle", LAUNCHER, out, "--main-class", "Main"], ["bundle", LAUNCHER, out, "--runtime", jdk],
            ["bundle", LAUNCHER, out, "--runtime", jdk, "--main-class", "Main"],  # no --jar
            ["stamp"], ["stamp", LAUNCHER, out], ["stamp", LAUNCHER, out, "--bogus", "x"],
            # A value that looks like an option is a forgotten value.
            ["write", LAUNCHER, out, "--app-name", "--app-version", "1.0"], ["write", LAUNCHER, out, "--app-name", "--"],
            ["write", LAUNCHER, out, "--app-name", "--help"], ["write", LAUNCHER, out, "--app-name", "--unknown"],
            ["bundle", LAUNCHER, out, "--runtime", jdk, "--jar", LAUNCHER, "--main-class", "M", "--jvm-option",
             "--jar", "x.jar"],
            ["stamp", LAUNCHER, out, "--product-name", "--file-version", "1"],
            # An empty OUT.
            ["write", LAUNCHER, ""], ["stamp", LAUNCHER, "", "--product-name", "x"],
            ["bundle", LAUNCHER, "", "--runtime", jdk, "--main-class", "M", "--jar", LAUNCHER],
            # An argument file that cannot be read.
            ["@" + str(self.dir / "missing")], ["write", LAUNCHER, "@" + str(self.dir)],
            ["stamp", LAUNCHER, out, "--icon"], ["stamp", LAUNCHER, out, "--icon", "--product-name", "x"],
            ["bundle", LAUNCHER, out, "--runtime", jdk, "--icon"],
        ]
        for args in cases:
            with self.subTest(args=args):
                proc = tailpack(*args)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assertTrue(proc.stderr.startswith(b"tailpack"), proc.stderr)
                self.assertFalse(out.exists())


    def test_version(self):
        proc = tailpack("--version")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertRegex(proc.stdout.decode(), r"^tailpack \d+\.\d+\.\d+\n$")

    def test_a_value_may_begin_with_dashes_when_given_with_equals(self):
        out = self.dir / "out"
        proc = tailpack("write", LAUNCHER, out, "--app-name=--app-version", "--app-version", "-1")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        fields = show_json(out)["fields"]
        self.assertEqual((fields["App Name"], fields["App Version"]), ("--app-version", "-1"))

    def test_argument_files(self):
        """One argument per line (blanks kept, CR LF and empty lines dropped), on
        every command and for the command itself; lines are taken as they are,
        and @@ on the command line escapes a leading @."""
        (self.dir / "@odd name").write_bytes(LAUNCHER.read_bytes())
        self.write("args", b"\xef\xbb\xbfwrite\r\n\r\n@odd name\r\n" + b"out\n--app-name\n  two  blanks \n"
                   b"--extra\n@not-read\n")
        self.write("more", b"--app-version\n1.0\n")
        proc = tailpack("@args", "@more", "--install-type", "@@x", cwd=self.dir)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        shown = show_json(self.dir / "out")
        self.assertEqual(shown["fields"]["App Name"], "  two  blanks ")
        self.assertEqual(shown["fields"]["App Version"], "1.0")
        self.assertEqual(shown["fields"]["Install Type"], "@x")
        self.assertEqual(shown["extra"], ["@not-read"])
        self.write("show-args", b"--json\n" + os.fsencode(self.dir / "out") + b"\n")
        proc = tailpack("show", "@" + str(self.dir / "show-args"))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(json.loads(proc.stdout)["fields"]["App Name"], "  two  blanks ")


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
        self.assertEqual([field_bytes(shown, name) for name in FIELD_NAMES], expected)
        self.assertEqual(extra_bytes(shown), [latin1(e) for e in extras])
        # The text form: the UTF-8 text where the bytes are UTF-8, else null.
        for name, value in zip(FIELD_NAMES, expected):
            try:
                text = value.decode("utf-8")
            except UnicodeDecodeError:
                text = None
            self.assertEqual(shown["fields"][name], text, name)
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
        self.check_round_trip([b"line\r\nbreak", b"\x1a", b"C:\\Program Files\\x", b"caf\xe9", b"\x1dC*P",
                               "caf\u00e9 \u20ac".encode(), b"\t", b"\x7f\x80\xff", b"-S", b" "], [b"\r\n\x1a"])

    def test_no_code_page_warning_for_the_linux_launcher(self):
        proc = tailpack("write", LAUNCHER, self.dir / "out", "--app-name", "Caf\u00e9")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stderr, b"")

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


class BundleRefusals(Fixture):
    def setUp(self):
        super().setUp()
        self.runtime = self.mkdir("runtime")
        self.write("runtime/lib/server/libjvm.so", b"not really")
        self.write("runtime/release", b'JAVA_VERSION="21.0.1"\n')
        self.jar = self.write("app.jar", jar_bytes())

    def bundle(self, out, *extra):
        return tailpack("bundle", LAUNCHER, out, "--runtime", self.runtime, "--main-class", "demo.Main",
                        "--jar", self.jar, *extra)

    def assert_nothing_left(self, out):
        self.assertFalse(os.path.lexists(out))
        self.assertEqual([p.name for p in out.parent.iterdir() if ".tailpack-" in p.name], [])

    def test_layout_from_a_small_runtime(self):
        out = self.dir / "dist"
        then = 1_000_000_000
        for path in (self.runtime / "lib" / "server" / "libjvm.so", self.runtime / "lib" / "server",
                     self.runtime / "lib", self.jar):
            os.utime(path, (then, then))
        proc = self.bundle(out, "--runtime-name", "lts", "--jvm-option", "--add-opens=java.base/java.lang=ALL-UNNAMED")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual((out / "rt-lts-21-full" / "lib" / "server" / "libjvm.so").read_bytes(), b"not really")
        for copied in ("rt-lts-21-full/lib/server/libjvm.so", "rt-lts-21-full/lib/server", "rt-lts-21-full/lib",
                       "app/app.jar"):
            self.assertEqual((out / copied).stat().st_mtime, then, copied)
        self.assertEqual((out / "BrindleApps" / "StartArguments").read_text(),
                         "--add-opens=java.base/java.lang=ALL-UNNAMED\n-cp\napp/app.jar\ndemo.Main\n")
        self.assertEqual((out / "BrindleApps" / "LogTarget").read_bytes(), b"<LOCALAPPDATA>/launcher/launcher.log")

    def test_log_target(self):
        for i, (target, written) in enumerate([("stdout", b"stdout"), ("none", b"none"), ("stderr", b"stderr"),
                                               ("logs/launch.log", b"logs/launch.log"),
                                               ("<LOCALAPPDATA>/Demo/launch.log", b"<LOCALAPPDATA>/Demo/launch.log")]):
            with self.subTest(target=target):
                out = self.dir / f"dist{i}"
                proc = self.bundle(out, "--log", target)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual((out / "BrindleApps" / "LogTarget").read_bytes(), written)
        out = self.dir / "refused"
        for target, phrase in [("", "empty"), ("/var/log/demo.log", "absolute"), ("a\nb", "line break"),
                               ("<LOCALAPPDATA>", "separator"), ("logs/", "usable name")]:
            with self.subTest(target=target):
                proc = self.bundle(out, "--log", target)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertIn(phrase.encode(), proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assert_nothing_left(out)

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

    def test_a_runtime_that_is_not_a_folder_is_named_first(self):
        out = self.dir / "dist"
        for runtime in (self.jar, self.dir / "missing"):
            with self.subTest(runtime=runtime):
                proc = tailpack("bundle", self.dir / "no-launcher", out, "--runtime", runtime, "--main-class",
                                "demo.Main", "--jar", self.dir / "no-jar", "--app-name", "n" * 5000)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stderr, f"tailpack bundle: {runtime} is not a folder\n".encode())
                self.assert_nothing_left(out)

    def test_add_modules_without_jlink_go_into_the_start_file(self):
        out = self.dir / "dist"
        proc = self.bundle(out, "--add-modules", "java.sql, java.xml", "--add-modules", "jdk.zipfs")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual((out / "BrindleApps" / "StartArguments").read_text(),
                         "--add-modules=java.sql,java.xml,jdk.zipfs\n-cp\napp/app.jar\ndemo.Main\n")

    def test_jlink_refusals(self):
        out = self.dir / "dist"
        usage = [["--jlink-option", "--compress=2"], ["--jlink", "--add-modules", ""], ["--add-modules", "a b"],
                 ["--jlink", "--add-modules", "java.base,,java.sql"], ["--jlink", "--add-modules", "java base"]]
        for extra in usage:
            with self.subTest(extra=extra):
                proc = self.bundle(out, *extra)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assert_nothing_left(out)
        proc = self.bundle(out, "--jlink")  # a runtime without bin/jlink
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"has no bin/jlink", proc.stderr)
        self.assert_nothing_left(out)
        proc = tailpack("bundle", LAUNCHER, out, "--runtime", find_jdk(), "--main-class", "demo.Main", "--jar", self.jar,
                        "--jlink", "--add-modules", "no.such.module", "--quiet")
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
        self.assertTrue(proc.stderr.startswith(b"tailpack bundle: jlink failed with exit code "), proc.stderr)
        self.assertIn(b"no.such.module", proc.stderr)
        self.assert_nothing_left(out)

    def test_the_main_class_is_checked_and_found(self):
        """A class given is looked for in the jars and class folders (a
        multi-release jar's versioned entry counts); without one, the first
        manifest that names a Main-Class gives it; otherwise a refusal names
        what was searched."""
        out = self.dir / "dist"
        folder = self.mkdir("classes/demo/folder")
        self.write("classes/demo/folder/InFolder.class", b"")
        multi = self.write("multi.jar", jar_bytes([], extra=[("META-INF/versions/11/demo/Multi.class", b"")]))
        plain = self.write("plain.jar", jar_bytes(["demo/Other"]))
        # A stored manifest whose Main-Class goes on in a continuation line.
        stored = self.dir / "stored.jar"
        with zipfile.ZipFile(stored, "w", zipfile.ZIP_STORED) as jar:
            jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nmain-class: demo.Lo\n ng\n\nName: x\n")
            jar.writestr("demo/Long.class", b"")
        named = self.write("named.jar", jar_bytes(["demo/App"], main_class="demo.App"))
        accepted = [
            ([self.jar], "demo/Main", "demo.Main"),
            ([plain, multi], "demo.Multi", "demo.Multi"),
            ([plain, self.dir / "classes"], "demo/folder/InFolder", "demo.folder.InFolder"),
            ([plain, stored, named], None, "demo.Long"),
            ([self.dir / "classes", named], None, "demo.App"),
        ]
        for jars, given, expected in accepted:
            with self.subTest(jars=jars, given=given):
                args = ["bundle", LAUNCHER, out, "--runtime", self.runtime, "--quiet"]
                for jar in jars:
                    args += ["--jar", jar]
                proc = tailpack(*args, *(["--main-class", given] if given else []))
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertIn(f"main-class {expected}", (out / "start-command.txt").read_text().splitlines())
                self.assertEqual(given is None, b"from the manifest of" in proc.stdout)
                shutil.rmtree(out)
        refused = [
            ([self.jar, plain], "demo.Mian",
             f"tailpack bundle: the main class demo.Mian is not in the class path: no demo/Mian.class in {self.jar}, "
             f"{plain}\n"),
            ([plain, self.dir / "classes", multi], None,
             f"tailpack bundle: --main-class is required: no manifest names a Main-Class (searched {plain}, {multi})\n"),
            ([self.dir / "classes"], None,
             "tailpack bundle: --main-class is required: the class path holds no jar whose manifest could name it\n"),
            ([self.write("broken.jar", b"PK")], "demo.Main",
             f"tailpack bundle: cannot read the jar {self.dir / 'broken.jar'}: it is no zip archive\n"),
        ]
        for jars, given, message in refused:
            with self.subTest(jars=jars, given=given):
                args = ["bundle", LAUNCHER, out, "--runtime", self.runtime]
                for jar in jars:
                    args += ["--jar", jar]
                proc = tailpack(*args, *(["--main-class", given] if given else []))
                self.assertEqual((proc.returncode, proc.stderr.decode()), (1, message))
                self.assert_nothing_left(out)

    def test_a_jdk_8_folder_is_refused_with_its_jre(self):
        (self.runtime / "lib" / "server" / "libjvm.so").unlink()
        self.write("runtime/jre/bin/java", b"")
        self.write("runtime/jre/lib/amd64/server/libjvm.so", b"")
        out = self.dir / "dist"
        proc = self.bundle(out)
        jre = self.runtime / "jre"
        self.assertEqual((proc.returncode, proc.stderr.decode()), (1, (
            f"tailpack bundle: {self.runtime} holds no lib/server/libjvm.so but has a jre folder, as a JDK 8 has: its "
            f"runtime is {jre}; give --runtime {jre}\n")))
        self.assert_nothing_left(out)

    def test_a_runtime_of_the_other_system_is_refused_even_forced(self):
        """Such a distribution could never start: --force, which accepts the
        unexpected, does not make it."""
        (self.runtime / "lib" / "server" / "libjvm.so").unlink()
        self.write("runtime/bin/server/jvm.dll", b"MZ")
        out = self.dir / "dist"
        for extra in ([], ["--force"]):
            with self.subTest(extra=extra):
                proc = self.bundle(out, *extra)
                self.assertEqual((proc.returncode, proc.stderr.decode()), (1, (
                    f"tailpack bundle: {self.runtime} is a Windows runtime (it holds bin/server/jvm.dll): the Linux "
                    "launcher needs a Linux Java runtime; give a Linux JDK, such as Debian's openjdk-17-jdk-headless\n")))
                self.assert_nothing_left(out)

    def test_a_forced_runtime_without_a_vm_is_not_called_ready(self):
        (self.runtime / "lib" / "server" / "libjvm.so").unlink()
        out = self.dir / "dist"
        proc = self.bundle(out)
        self.assertEqual((proc.returncode, proc.stderr.decode()), (1, (
            f"tailpack bundle: {self.runtime} holds no lib/server/libjvm.so or lib/client/libjvm.so for this launcher; "
            "pass --force to copy it anyway\n")))
        proc = self.bundle(out, "--force")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertNotIn(b"is ready", proc.stdout)
        self.assertRegex(proc.stdout.decode().splitlines()[-1], (
            rf"^tailpack bundle: {out} is written \(\d+\.\d MB\), as --force asked, but does not start: "
            rf"{self.runtime} holds no lib/server/libjvm.so or lib/client/libjvm.so, so the launcher finds no Java VM "
            "there$"))

    def test_what_the_launcher_would_refuse_is_refused(self):
        """Nothing is called ready that the launcher refuses at its start: a
        start-file value that is not UTF-8 or holds a NUL (through @FILE), a
        manifest's main class that no jar holds; one line each, its bytes shown
        escaped."""
        def manifest_jar(name, main_class: bytes):
            data = io.BytesIO()
            with zipfile.ZipFile(data, "w") as jar:
                jar.writestr("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\nMain-Class: " + main_class + b"\r\n")
                jar.writestr("demo/Main.class", b"\xca\xfe\xba\xbe")
            return self.write(name, data.getvalue())
        self.write("args.txt", b"--jvm-option\n-Dx=a\x00b\n")
        cases = [
            (["--jar", self.jar, "--main-class", "demo.Main", "--jvm-option", b"-Dname=Ren\xe9"],
             'the JVM option "-Dname=Ren\\xe9" is not UTF-8 text'),
            (["--jar", self.jar, "--main-class", "demo.Main", "@" + str(self.dir / "args.txt")],
             'the JVM option "-Dx=a\\x00b" holds a NUL'),
            (["--jar", manifest_jar("ff.jar", b"demo.\xffMain")],
             f"the main class demo.\\xffMain is not in the class path: no demo/\\xffMain.class in {self.dir}/ff.jar"),
            (["--jar", manifest_jar("semi.jar", b"demo.Main;x")],
             f"the main class demo.Main;x is not in the class path: no demo/Main;x.class in {self.dir}/semi.jar"),
            (["--jar", manifest_jar("ctl.jar", b"demo.\x01Main")],
             f"the main class demo.\\x01Main is not in the class path: no demo/\\x01Main.class in {self.dir}/ctl.jar"),
        ]
        out = self.dir / "dist"
        for given, message in cases:
            with self.subTest(given=given):
                proc = tailpack("bundle", LAUNCHER, out, "--runtime", self.runtime, *given)
                self.assertEqual(proc.stderr.decode("latin-1"), f"tailpack bundle: {message}\n")
                self.assertNotEqual(proc.returncode, 0)
                self.assert_nothing_left(out)

    def test_a_line_break_in_a_value_is_shown_escaped(self):
        out = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, out, "--runtime", self.runtime, "--jar", self.dir / "two\nlines.jar",
                        "--main-class", "demo.Main")
        self.assertEqual((proc.returncode, proc.stderr.decode()),
                         (1, f"tailpack bundle: the jar {self.dir}/two\\x0alines.jar does not exist\n"))

    def test_a_full_disk_is_named(self):
        """On a small file system of its own (a mount namespace): the
        launcher's write and the runtime's copy each end with the cause."""
        disk = self.mkdir("disk")
        probe = subprocess.run(["unshare", "-rm", "mount", "-t", "tmpfs", "tmpfs", disk], stderr=subprocess.PIPE)
        if probe.returncode != 0:
            self.skipTest(f"no mount namespace here: {probe.stderr!r}")
        self.write("runtime/lib/server/libjvm.so", os.urandom(4 << 20))
        launcher_size = LAUNCHER.stat().st_size
        cases = [(launcher_size // 2, f"cannot write {{tmp}}/launch/launcher (no space left on device)"),
                 (launcher_size + (1 << 20), f"cannot copy {self.runtime}/lib/server/libjvm.so: no space left on device")]
        for size, message in cases:
            with self.subTest(size=size):
                script = ('mount -t tmpfs -o size="$1" tmpfs "$2" && shift 2 && "$@"; code=$?; '
                          'ls -A "$(dirname "$4")" >&2; exit $code')
                proc = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", str(size), disk, tailpack_path(),
                                       "bundle", LAUNCHER, disk / "dist", "--runtime", self.runtime, "--jar", self.jar,
                                       "--main-class", "demo.Main", "--quiet"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                lines = proc.stderr.decode().splitlines()
                self.assertEqual(proc.returncode, 1, lines)
                # Nothing is left on the small disk: `ls -A` printed nothing after the one line.
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], "^tailpack bundle: " + re.escape(message).replace(
                    re.escape("{tmp}"), re.escape(str(disk / "dist")) + r"\.tailpack-\d+-\d+\.tmp") + "$")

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

    def test_out_inside_what_it_would_copy(self):
        """An OUT inside a folder that the bundle copies would be copied into itself."""
        classes = self.mkdir("classes")
        self.write("classes/demo/Main.class", class_bytes("demo/Main"))
        mods = self.mkdir("mods")
        cases = [("the runtime", self.runtime / "dist", [], b"inside the runtime"),
                 ("a class folder", classes / "dist", ["--jar", classes], b"inside the folder"),
                 ("a module folder", mods / "deep" / "dist", ["--module-path", mods], b"inside the module folder")]
        for what, out, extra, message in cases:
            with self.subTest(what):
                out.parent.mkdir(parents=True, exist_ok=True)
                proc = self.bundle(out, *extra)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertIn(message, proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assert_nothing_left(out)


def dead_process_id():
    """A process id that no process has now."""
    for pid in range(int(Path("/proc/sys/kernel/pid_max").read_text()) - 1, 1, -1):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return pid
        except PermissionError:
            pass
    raise AssertionError("every process id is taken")


def default_signals():
    """The child's signals as in a terminal: a test runner may have started us with some ignored."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


class NothingLeftBehind(Fixture):
    """An interrupted bundle removes its folder and ends by the signal; a killed
    one leaves a folder that the next run for the same OUT removes."""

    def setUp(self):
        super().setUp()
        self.jar = self.write("app.jar", jar_bytes())
        self.out = self.dir / "dist"
        self.jdk = find_jdk()

    def bundle_args(self):
        return [tailpack_path(), "bundle", LAUNCHER, self.out, "--runtime", self.jdk, "--main-class", "demo.Main",
                "--jar", self.jar]

    def temporaries(self):
        return sorted(p.name for p in self.dir.iterdir() if p.name.startswith("dist.tailpack-"))

    def interrupt_while_copying(self, number):
        proc = subprocess.Popen(self.bundle_args(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=default_signals)
        deadline = time.monotonic() + 60
        # Once the runtime's folder is being filled, the bundle is half written.
        while not any((self.dir / name / "rt-std-17-full").exists() for name in self.temporaries()):
            if proc.poll() is not None:
                self.fail(f"the bundle ended before the signal: {proc.communicate()}")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.002)
        proc.send_signal(number)
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, -number, (out, err))
        self.assertFalse(self.out.exists())

    def test_each_termination_signal_removes_the_half_written_folder(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                self.interrupt_while_copying(number)
                self.assertEqual(self.temporaries(), [])
                proc = subprocess.run(self.bundle_args(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertNotIn(b"removed", proc.stdout)
                self.assertTrue((self.out / "start.sh").is_file())
                shutil.rmtree(self.out)

    def test_the_next_run_removes_what_a_killed_run_left(self):
        self.interrupt_while_copying(signal.SIGKILL)
        left = self.temporaries()
        self.assertEqual(len(left), 1, left)
        proc = subprocess.run(self.bundle_args(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn(f"tailpack bundle: removed {self.dir / left[0]}, left by a run".encode(), proc.stdout)
        self.assertEqual(self.temporaries(), [])
        self.assertTrue((self.out / "start.sh").is_file())

    def test_only_temporaries_of_processes_that_are_gone_are_removed(self):
        out = self.dir / "out"
        stale = self.write(f"out.tailpack-{dead_process_id()}-5.tmp", b"half")
        stale_folder = self.mkdir(f"out.tailpack-{dead_process_id()}-6.tmp/sub")
        kept = [self.write(f"out.tailpack-{os.getpid()}-7.tmp", b"a running process's"),
                self.write("out.tailpack-8.tmp", b"not a name of this form"),
                self.write(f"other.tailpack-{dead_process_id()}-9.tmp", b"another OUT's")]
        proc = tailpack("write", LAUNCHER, out, cwd=self.dir)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(sorted(proc.stdout.splitlines()[:2]), sorted(
            f"tailpack write: removed {p}, left by a run that was stopped before its end".encode()
            for p in (stale, stale_folder.parent)))
        self.assertFalse(stale.exists() or stale_folder.parent.exists())
        for path in kept:
            self.assertTrue(path.exists(), path)


class MarkerAbsence(unittest.TestCase):
    def test_tailpack_holds_no_copy_of_the_marker(self):
        data = tailpack_path().read_bytes()
        self.assertGreater(len(data), 10000)
        self.assertNotIn(MARKER, data)


if __name__ == "__main__":
    unittest.main()
