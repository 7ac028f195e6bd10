"""tailpack bundle against the Linux launcher and the machine's JDK: bundles
that start a Java application, with a copy of the runtime and with one jlink
makes. Apart from tailpack_host_test.py, and a CTest test for each class, so
that they run side by side."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import VM_SANITIZER_OPTIONS, Fixture, find_jdk, host_build, run_native
from tailpack_tool import copy_size, show_json, tailpack

LAUNCHER = host_build() / "launcher"


def compile_application(jdk, folder):
    """The demo application: src/, classes/, hello.jar (demo.Hello) and util.jar."""
    source = folder / "src/demo/Hello.java"
    util = folder / "src/demo/util/Util.java"
    util.parent.mkdir(parents=True)
    source.write_bytes(b"""package demo;
public class Hello {
    public static void main(String[] args) {
        System.out.println("args=" + String.join("|", args));
        System.out.println("text=" + System.getProperty("demo.text"));
        System.out.println("linked=" + System.getProperty("demo.linked"));
        System.out.println("home=" + System.getProperty("java.home"));
        System.out.println("util=" + demo.util.Util.NAME);
    }
}
""")
    util.write_bytes(b"package demo.util;\npublic class Util { public static final String NAME = \"from the second jar\"; }\n")
    subprocess.run([jdk / "bin" / "javac", "-d", folder / "classes", source, util], check=True)
    subprocess.run([jdk / "bin" / "jar", "cf", folder / "hello.jar", "-C", folder / "classes",
                    "demo/Hello.class"], check=True)
    subprocess.run([jdk / "bin" / "jar", "cf", folder / "util.jar", "-C", folder / "classes", "demo/util"],
                   check=True)


class Bundle(Fixture):
    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        # javac and jar run once for the class; each case gets its own copy.
        cls.built = Path(tempfile.mkdtemp(prefix="launcher-it-"))
        cls.addClassCleanup(shutil.rmtree, cls.built, True)
        compile_application(cls.jdk, cls.built)

    def make_application(self):
        """src/, classes/, hello.jar and util.jar in the case's own folder."""
        for name in ("src", "classes"):
            shutil.copytree(self.built / name, self.dir / name)
        for name in ("hello.jar", "util.jar"):
            shutil.copy2(self.built / name, self.dir / name)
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
                         ["BrindleApps", "app", "launch", "rt-std-17-full", "start-command.txt", "start.sh"])
        self.assertEqual(sorted(p.name for p in (dist / "BrindleApps").iterdir()), ["JreNameOverride", "StartArguments"])
        self.assertEqual((dist / "BrindleApps" / "JreNameOverride").read_bytes(), b"std")
        self.assertEqual((dist / "BrindleApps" / "StartArguments").read_text(),
                         f"-Ddemo.text={text}\n-Xmx64m\n-cp\napp/hello.jar:app/util.jar\ndemo.Hello\n")
        self.assertEqual((dist / "start.sh").read_text(), "#!/bin/sh\nexec \"$(dirname -- \"$0\")\"'/launch/hello' \"$@\"\n")
        self.assertEqual(sorted(p.name for p in (dist / "app").iterdir()), ["hello.jar", "util.jar"])
        record = (dist / "start-command.txt").read_text().splitlines()
        self.assertEqual(record[1:], ["system linux", "launcher launch/hello", f"jvm-option -Ddemo.text={text}",
                                      "jvm-option -Xmx64m", "class-path app/hello.jar", "class-path app/util.jar",
                                      "main-class demo.Hello"])
        library = dist / "rt-std-17-full" / "lib" / "server" / "libjvm.so"
        self.assertTrue(library.is_file() and not library.is_symlink())
        # The class data archive is checked against the modules file's time.
        self.assertEqual((dist / "rt-std-17-full" / "lib" / "modules").stat().st_mtime,
                         (self.jdk / "lib" / "modules").stat().st_mtime)
        self.assertEqual(show_json(dist / "launch" / "hello")["fields"]["App Name"], "Hello")
        self.assertEqual(sorted(p.name for p in self.dir.iterdir() if ".tailpack-" in p.name), [])

        result = run_native(dist / "start.sh", ["one", "two words", "$x"], cwd=self.dir, env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        self.assertIn("[Launcher] App Name = Hello", result.lines)
        self.assertIn("JRE name overridden to std", result.lines)
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-full", result.lines)
        self.assertIn(f"[Launcher] JRE path is {dist}/rt-std-17-full", result.lines)
        self.assertIn("args=one|two words|$x", result.lines)
        self.assertIn(f"text={text}", result.lines)
        self.assertIn(f"home={dist}/rt-std-17-full", result.lines)
        self.assertIn("util=from the second jar", result.lines)

    def test_bundle_without_a_runtime_name_names_std(self):
        """The default name is written to the override file, so the launcher
        picks the folder by it; an empty name given is the launcher's own
        default, with no text between the folder name's first dashes."""
        jars = self.make_application()
        for given, folder, line in ([], "java-std-17-jdk-debian", "JRE name overridden to std"), \
                (["--runtime-name", ""], "java--17-jdk-debian", "JRE name overridden to "):
            with self.subTest(given=given):
                dist = self.dir / f"dist{len(given)}"
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--main-class", "demo.Hello", "--jar",
                                jars[0], "--jar", jars[1], "--prefix", "java", "--rest", "jdk-debian", *given)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual(sorted(p.name for p in dist.iterdir()),
                                 sorted(["BrindleApps", "app", "launch", folder, "start-command.txt", "start.sh"]))
                # A copy: its size, and that --jlink would make it smaller.
                self.assertRegex(proc.stdout.decode(), rf"tailpack bundle: {dist} is ready \(\d+\.\d MB; --jlink would "
                                 rf"make it smaller\); start it with {dist}/start.sh\n$")
                self.assertRegex(proc.stderr.decode(), rf"^tailpack bundle: copying the runtime {self.jdk}: "
                                 r"\d+\.\d MB in \d+ files\n$")
                result = run_native(dist / "start.sh", env=VM_SANITIZER_OPTIONS)
                self.assertEqual(result.code, 0, result)
                self.assertIn(line, result.lines)
                self.assertIn(f"[Launcher] Located existing JRE runtime = {folder}", result.lines)
                self.assertIn("args=", result.lines)

    def test_the_main_class_from_the_manifest(self):
        jars = self.make_application()
        subprocess.run([self.jdk / "bin" / "jar", "cfe", self.dir / "main.jar", "demo.Hello", "-C", self.dir / "classes",
                        "demo/Hello.class"], check=True)
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--jar", jars[1], "--jar",
                        self.dir / "main.jar", "--quiet")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stderr, b"")
        self.assertIn(f"tailpack bundle: the main class is demo.Hello, from the manifest of {self.dir / 'main.jar'}\n"
                      .encode(), proc.stdout)
        result = run_native(dist / "start.sh", env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        self.assertIn("util=from the second jar", result.lines)


class LinkedBundle(Fixture):
    """One bundle with --jlink, made once for the class (jlink and its class
    data archive take seconds): modules given beside those jdeps finds in the
    jars, in a --jar folder too, and jlink's own options."""

    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        cls.root = Path(tempfile.mkdtemp(prefix="launcher-it-"))
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        compile_application(cls.jdk, cls.root)
        source = cls.root / "db/demo/db/Db.java"
        source.parent.mkdir(parents=True)
        source.write_bytes(b"package demo.db;\npublic class Db { java.sql.Connection c; }\n")
        subprocess.run([cls.jdk / "bin" / "javac", "-d", cls.root / "db-classes", source], check=True)
        (cls.root / "lib" / "deeper").mkdir(parents=True)
        subprocess.run([cls.jdk / "bin" / "jar", "cf", cls.root / "lib" / "deeper" / "db.jar", "-C",
                        cls.root / "db-classes", "demo"], check=True)
        cls.dist = cls.root / "dist"
        # No --compress: the sanitizers' dlopen loses the caller's library
        # path, and a compressed image's decompressor finds no libzip in the
        # sanitizer build.
        cls.proc = tailpack("bundle", LAUNCHER, cls.dist, "--runtime", cls.jdk, "--main-class", "demo/Hello", "--jar",
                            cls.root / "hello.jar", "--jar", cls.root / "util.jar", "--jar", cls.root / "lib",
                            "--jlink", "--add-modules", "jdk.zipfs, java.logging", "--add-modules", "java.xml",
                            "--jlink-option", "--add-options=-Ddemo.linked=from-jlink", "--jlink-option=--vm=server",
                            "--jvm-option", "-Ddemo.text=small")
        cls.runtime = cls.dist / "rt-std-17-linked"

    def setUp(self):
        super().setUp()
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)

    def test_a_runtime_made_by_jlink_runs_the_application_in_a_third_of_the_space(self):
        dist, runtime = self.dist, self.runtime
        lines = self.proc.stdout.decode().splitlines()
        self.assertRegex(lines[0], r"^tailpack bundle: jlink made the runtime of rt-std-17-linked from the modules "
                         r"java\.base,java\.sql,jdk\.zipfs,java\.logging,java\.xml: \d+\.\d MB instead of \d+\.\d MB "
                         r"for a copy; jdeps cannot see modules used only through services \(jdk\.crypto\.ec, "
                         r"jdk\.localedata, jdk\.compiler, jdk\.charsets\): name those the application needs with "
                         r"--add-modules$")
        size = copy_size(dist) / 1e6
        self.assertEqual(lines[1], f"tailpack bundle: {dist} is ready ({size:.1f} MB); start it with {dist}/start.sh")
        # What it was doing, on standard error; no hint at --jlink when it was given.
        self.assertEqual(self.proc.stderr.decode().splitlines(), [
            "tailpack bundle: jdeps reads 3 jars and class folders for the modules they need",
            "tailpack bundle: jlink links 5 modules into rt-std-17-linked"])
        self.assertIn("main-class demo.Hello", (dist / "start-command.txt").read_text().splitlines())
        for absent in ("jmods", "include", "man", "lib/src.zip"):
            self.assertFalse((runtime / absent).exists(), absent)
        # jlink links legal/<module>/ into legal/java.base/; the runtime holds the files themselves.
        self.assertEqual([p for p in runtime.rglob("*") if p.is_symlink()], [])
        self.assertEqual((runtime / "legal/java.logging/LICENSE").read_bytes(),
                         (runtime / "legal/java.base/LICENSE").read_bytes())
        # A runtime for this machine gets its class data archive, and its own
        # java accepts it (-Xshare:on refuses to start without one it can map).
        self.assertNotIn(b"no class data archive", self.proc.stdout)
        self.assertTrue((runtime / "lib/server/classes.jsa").is_file())
        shared = subprocess.run([runtime / "bin/java", "-Xshare:on", "-version"], capture_output=True)
        self.assertEqual(shared.returncode, 0, shared.stderr)
        full_copy = copy_size(dist) - copy_size(runtime) + copy_size(self.jdk)
        self.assertLessEqual(3 * copy_size(dist), full_copy)

        result = run_native(dist / "start.sh", ["one", "two words"], env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-linked", result.lines)
        self.assertIn("args=one|two words", result.lines)
        self.assertIn("text=small", result.lines)
        self.assertIn(f"home={runtime}", result.lines)
        self.assertIn("util=from the second jar", result.lines)

    def test_jlink_adds_the_modules_given_and_takes_its_options(self):
        """The modules given join those jdeps finds, in the jars inside a --jar
        folder too; jlink's own options go through, and a VM option that jlink
        stores in the runtime reaches the application."""
        release = dict(line.split("=", 1) for line in (self.runtime / "release").read_text().splitlines()
                       if "=" in line)
        self.assertEqual(set(release["MODULES"].strip('"').split()),
                         {"java.base", "java.sql", "java.logging", "java.xml", "java.transaction.xa", "jdk.zipfs"})
        result = run_native(self.dist / "start.sh", env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        self.assertIn("linked=from-jlink", result.lines)


if __name__ == "__main__":
    unittest.main()
