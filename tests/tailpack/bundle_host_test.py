"""tailpack bundle against the Linux launcher and the machine's JDK: bundles
that start a Java application, with a copy of the runtime and with one jlink
makes. Apart from tailpack_host_test.py, and a CTest test for each class, so
that they run side by side."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import ROOT, VM_SANITIZER_OPTIONS, Fixture, find_jdk, host_build, launcher_log, run_native
from jar_fixtures import repeated_entry_jar
import x_display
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
        self.assertEqual(sorted(p.name for p in (dist / "BrindleApps").iterdir()),
                         ["JreNameOverride", "LogTarget", "StartArguments"])
        self.assertEqual((dist / "BrindleApps" / "JreNameOverride").read_bytes(), b"std")
        # The launcher's log goes to the user's local data, named after the application.
        self.assertEqual((dist / "BrindleApps" / "LogTarget").read_bytes(), b"<LOCALAPPDATA>/Hello/launcher.log")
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

        state = self.dir / "state"
        result = run_native(dist / "start.sh", ["one", "two words", "$x"], cwd=self.dir,
                            env={**VM_SANITIZER_OPTIONS, "XDG_STATE_HOME": str(state)})
        self.assertEqual(result.code, 0, result)
        # Standard output is the application's alone, as with jpackage.
        self.assertEqual(result.lines, ["args=one|two words|$x", f"text={text}", "linked=null",
                                        f"home={dist}/rt-std-17-full", "util=from the second jar"])
        log = launcher_log(state, "Hello")
        self.assertIn("[Launcher] App Name = Hello", log)
        self.assertIn("JRE name overridden to std", log)
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-full", log)
        self.assertIn(f"[Launcher] JRE path is {dist}/rt-std-17-full", log)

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
                state = self.dir / f"state{len(given)}"
                result = run_native(dist / "start.sh", env={**VM_SANITIZER_OPTIONS, "XDG_STATE_HOME": str(state)})
                self.assertEqual(result.code, 0, result)
                # Without --app-name, the log's folder is the launcher's name.
                self.assertIn(line, launcher_log(state, "launcher"))
                self.assertIn(f"[Launcher] Located existing JRE runtime = {folder}", launcher_log(state, "launcher"))
                self.assertIn("args=", result.lines)

    def test_default_arguments_come_before_the_callers(self):
        """--arguments, as jpackage's: the application's fixed first
        arguments, in the start file after the main class."""
        jars = self.make_application()
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--main-class", "demo.Hello", "--jar",
                        jars[0], "--jar", jars[1], "--arguments", "--greeting", "--arguments", "two words", "--quiet")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual((dist / "BrindleApps" / "StartArguments").read_text(),
                         "-cp\napp/hello.jar:app/util.jar\ndemo.Hello\n--greeting\ntwo words\n")
        self.assertIn("argument two words", (dist / "start-command.txt").read_text().splitlines())
        for given, expected in ([], "args=--greeting|two words"), (["mine"], "args=--greeting|two words|mine"):
            result = run_native(dist / "start.sh", given, env=VM_SANITIZER_OPTIONS)
            self.assertEqual(result.code, 0, result)
            self.assertEqual(result.lines[0], expected)
        # The start file's reader passes over an empty line: an empty argument is refused.
        proc = tailpack("bundle", LAUNCHER, self.dir / "empty", "--runtime", self.jdk, "--main-class", "demo.Hello",
                        "--jar", jars[0], "--arguments=", "--quiet")
        self.assertEqual((proc.returncode, proc.stderr.decode()), (1, "tailpack bundle: an application argument is "
                                                                   "empty; the start file cannot hold one\n"))
        self.assertFalse((self.dir / "empty").exists())

    def test_jpackage_input_and_a_folder_of_jars(self):
        """--input DIR --main-jar JAR as jpackage takes them, and a --jar
        folder of jars told from a class folder: its jars on the class path."""
        jars = self.make_application()
        stage = self.mkdir("stage")
        subprocess.run([self.jdk / "bin" / "jar", "cfe", stage / "main.jar", "demo.Hello", "-C", self.dir / "classes",
                        "demo/Hello.class"], check=True)
        shutil.copy(jars[1], stage / "util.jar")
        lib = self.mkdir("lib")
        shutil.copy(jars[1], lib / "util.jar")
        cases = [
            (["--input", stage, "--main-jar", "main.jar"], "app/main.jar:app/util.jar"),
            (["--jar", stage / "main.jar", "--jar", lib], "app/main.jar:app/lib/*"),
        ]
        for given, class_path in cases:
            with self.subTest(given=given):
                dist = self.dir / f"dist-{given[0][2:]}"
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, *given, "--quiet")
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual((dist / "BrindleApps" / "StartArguments").read_text(),
                                 f"-cp\n{class_path}\ndemo.Hello\n")
                result = run_native(dist / "start.sh", env=VM_SANITIZER_OPTIONS)
                self.assertEqual(result.code, 0, result)
                self.assertIn("util=from the second jar", result.lines)
        for given, message in [(["--input", stage], "--input needs --main-jar"),
                               (["--input", stage, "--main-jar", "none.jar"], f"--main-jar none.jar is no file in {stage}")]:
            proc = tailpack("bundle", LAUNCHER, self.dir / "refused", "--runtime", self.jdk, *given)
            self.assertEqual(proc.stderr.decode(), f"tailpack bundle: {message}\n")
            self.assertFalse((self.dir / "refused").exists())

    def test_native_libraries_refused(self):
        """--native-library entries that cannot be carried: one line each, and no OUT. A real
        library's copy is in JavaFxBundle."""
        jars = self.make_application()
        libs = self.mkdir("libs")
        (libs / "libone.so").write_bytes(b"\x7fELF one")
        other = self.mkdir("other")
        (other / "libone.so").write_bytes(b"\x7fELF other")
        (other / "readme.txt").write_text("no library")
        self.mkdir("empty")
        (self.dir / "empty" / "notes.so.txt").write_text("no library either")
        for given, message in [
            (self.dir / "none.so", f"--native-library {self.dir / 'none.so'} does not exist"),
            (other / "readme.txt", f"--native-library {other / 'readme.txt'} is no native library (a .so file) for "
                                   "this launcher"),
            (self.dir / "empty", f"--native-library {self.dir / 'empty'} holds no native library (a .so file) for "
                                 "this launcher"),
            (other, f"two --native-library files share the name libone.so: {libs / 'libone.so'} and "
                    f"{other / 'libone.so'}"),
            (self.jdk / "lib" / "libjava.so", f"--native-library {self.jdk / 'lib' / 'libjava.so'} would replace the "
                                              f"runtime's own {self.jdk / 'lib' / 'libjava.so'}"),
        ]:
            with self.subTest(given=given):
                proc = tailpack("bundle", LAUNCHER, self.dir / "refused", "--runtime", self.jdk, "--main-class",
                                "demo.Hello", "--jar", jars[0], "--jar", jars[1], "--native-library", libs,
                                "--native-library", given)
                self.assertEqual(proc.returncode, 1, proc.stdout)
                self.assertEqual(proc.stderr.decode(), f"tailpack bundle: {message}\n")
                self.assertFalse((self.dir / "refused").exists())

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
                            "--jvm-option", "-Ddemo.text=small", "--log", "stdout")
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


class Manifest(Fixture):
    """The main jar's manifest, as java -jar honours it: its Class-Path jars,
    relative and absolute, copied into the distribution (and read by jdeps),
    and its Add-Opens a JVM option."""

    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        cls.built = Path(tempfile.mkdtemp(prefix="launcher-it-"))
        cls.addClassCleanup(shutil.rmtree, cls.built, True)
        sources = {
            "demo/Main.java": b"""package demo;
public class Main {
    public static void main(String[] args) throws Exception {
        System.out.println("shout=" + com.example.util.Shouter.shout("hi"));
        System.out.println("db=" + com.example.db.Db.NAME);
        java.lang.reflect.Field value = String.class.getDeclaredField("value");
        try {
            value.setAccessible(true);
            System.out.println("opened=yes");
        } catch (RuntimeException e) {
            System.out.println("opened=no");
        }
    }
}
""",
            "com/example/util/Shouter.java":
                b"package com.example.util;\npublic class Shouter { public static String shout(String s) "
                b"{ return s.toUpperCase(); } }\n",
            "com/example/db/Db.java":
                b"package com.example.db;\npublic class Db { public static final String NAME = \"sql\"; "
                b"java.sql.Connection c; }\n",
        }
        for name, text in sources.items():
            (cls.built / "src" / name).parent.mkdir(parents=True, exist_ok=True)
            (cls.built / "src" / name).write_bytes(text)
        subprocess.run([cls.jdk / "bin" / "javac", "-d", cls.built / "classes",
                        *[cls.built / "src" / name for name in sources]], check=True)

    def make_jar(self, jar, manifest, *classes):
        jar.parent.mkdir(parents=True, exist_ok=True)
        (self.dir / "manifest.txt").write_text(manifest)
        subprocess.run([self.jdk / "bin" / "jar", "cfm", jar, self.dir / "manifest.txt",
                        *[arg for c in classes for arg in ("-C", self.built / "classes", c)]], check=True)

    def make_application(self, class_path):
        """stage/main.jar naming `class_path`, stage/lib/shouter.jar and, elsewhere, shared/db.jar."""
        self.make_jar(self.dir / "stage/lib/shouter.jar", "Class-Path: ../../shared-rel/none.jar\n",
                      "com/example/util")
        self.make_jar(self.dir / "shared/db.jar", "Created-By: test\n", "com/example/db")
        self.make_jar(self.dir / "stage/main.jar", "Main-Class: demo.Main\nAdd-Opens: java.base/java.lang\n"
                      f"Launcher-Agent-Class: demo.Agent\nClass-Path: {class_path}\n", "demo")
        return self.dir / "stage/main.jar"

    def test_class_path_and_add_opens_honoured(self):
        main = self.make_application(f"lib/shouter.jar missing.jar {self.dir}/shared/db.jar")
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--jar", main, "--quiet")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        out = proc.stdout.decode()
        self.assertIn(f"tailpack bundle: the Class-Path entry missing.jar of {main} does not exist; left out, as java "
                      "leaves it out\n", out)
        self.assertIn("tailpack bundle: app/lib/shouter.jar, named by the Class-Path of main.jar, goes on the class "
                      "path\n", out)
        # An absolute entry's copy comes first: the copied manifest still names the original, which
        # the JVM would search right after main.jar wherever it exists.
        self.assertIn("tailpack bundle: app/class-path/db.jar, named by the Class-Path of main.jar, goes on the class "
                      "path first\n", out)
        self.assertIn(f"tailpack bundle: the manifest of {main} names a Launcher-Agent-Class, which only the java "
                      "command's -jar honours; the launcher does not\n", out)
        self.assertEqual((dist / "BrindleApps" / "StartArguments").read_text(),
                         "--add-opens=java.base/java.lang=ALL-UNNAMED\n-cp\n"
                         "app/class-path/db.jar:app/main.jar:app/lib/shouter.jar\ndemo.Main\n")
        # Nothing outside the distribution is used: the originals go away.
        shutil.rmtree(self.dir / "stage")
        shutil.rmtree(self.dir / "shared")
        result = run_native(dist / "start.sh", env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        for line in ("shout=HI", "db=sql", "opened=yes"):
            self.assertIn(line, result.lines)

    def test_jdeps_reads_the_class_path_jars(self):
        main = self.make_application(f"lib/shouter.jar {self.dir}/shared/db.jar")
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--jar", main, "--jlink", "--quiet")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        release = (dist / "rt-std-17-linked" / "release").read_text()
        self.assertIn("java.sql", release)
        result = run_native(dist / "start.sh", env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        self.assertIn("db=sql", result.lines)

    def test_refusals(self):
        """An entry out of the application folder, two files for one place, and
        an entry inside a --jar folder's copy: one line each, and no OUT."""
        cases = [
            ("../outside.jar", "leads out of the application folder"),
            (f"{self.dir}/shared/db.jar {self.dir}/elsewhere/db.jar", "app/class-path/db.jar would hold both"),
            ("lib/shouter.jar", "app/lib would hold both"),
        ]
        for class_path, words in cases:
            with self.subTest(class_path=class_path):
                main = self.make_application(class_path)
                (self.dir / "outside.jar").write_bytes((self.dir / "shared/db.jar").read_bytes())
                (self.dir / "elsewhere").mkdir(exist_ok=True)
                (self.dir / "elsewhere/db.jar").write_bytes((self.dir / "stage/lib/shouter.jar").read_bytes())
                # A --jar folder named lib holds the place the entry's copy would take.
                (self.dir / "other/lib").mkdir(parents=True, exist_ok=True)
                extra = ["--jar", self.dir / "other/lib"] if class_path == "lib/shouter.jar" else []
                proc = tailpack("bundle", LAUNCHER, self.dir / "dist", "--runtime", self.jdk, "--jar", main, *extra)
                self.assertEqual(proc.returncode, 1, proc.stdout)
                self.assertIn(words, proc.stderr.decode())
                self.assertEqual(len(proc.stderr.decode().splitlines()), 1, proc.stderr)
                self.assertFalse((self.dir / "dist").exists())


    def test_a_jar_whose_directory_repeats_its_manifest_is_refused(self):
        """Fifty directory entries named META-INF/MANIFEST.MF, all pointing at
        one deflated manifest of 16 MiB (16 kB in the jar): a damaged archive,
        refused in one line before anything is inflated twice, wherever the
        jar stands (the main jar, a jar its Class-Path names, the module path)."""
        manifest = b"Manifest-Version: 1.0\r\nMain-Class: demo.Main\r\nX-Pad: " + b"a" * (16 << 20) + b"\r\n\r\n"
        bomb = self.dir / "bomb.jar"
        bomb.write_bytes(repeated_entry_jar("META-INF/MANIFEST.MF", manifest, 50))
        self.assertLess(bomb.stat().st_size, 1 << 20)
        main = self.make_application(str(bomb))
        reason = (f"cannot read the jar {bomb}: its entries META-INF/MANIFEST.MF and META-INF/MANIFEST.MF share one "
                  "local header")
        for given in (["--jar", bomb], ["--jar", main], ["--module-path", bomb, "--module", "m.app"]):
            with self.subTest(given=given):
                proc = tailpack("bundle", LAUNCHER, self.dir / "dist", "--runtime", self.jdk, *given)
                self.assertEqual(proc.returncode, 1, proc.stdout)
                self.assertEqual(proc.stderr.decode().splitlines(), [f"tailpack bundle: {reason}"])
                self.assertFalse((self.dir / "dist").exists())
        # A name that holds a line break or an escape stays on the one line, shown escaped.
        steered = self.dir / "steered.jar"
        steered.write_bytes(repeated_entry_jar("META-INF/\n\x1b[2JMANIFEST.MF", manifest, 2))
        proc = tailpack("bundle", LAUNCHER, self.dir / "dist", "--runtime", self.jdk, "--jar", steered)
        self.assertEqual(proc.stderr.decode(), f"tailpack bundle: cannot read the jar {steered}: its entries "
                         + " and ".join(["META-INF/\\x0a\\x1b[2JMANIFEST.MF"] * 2) + " share one local header\n")


class ModularBundle(Fixture):
    """A named module run as a module (--module-path, --module): its
    descriptor's main class, its requires and its provides kept, on a copied
    runtime and on one that jlink links with the module in it."""

    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        cls.root = Path(tempfile.mkdtemp(prefix="launcher-it-"))
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        sources = {
            "module-info.java": b"module m.app { requires java.logging; uses m.app.Greeter; "
                                b"provides m.app.Greeter with m.app.Hello; }\n",
            "m/app/Greeter.java": b"package m.app;\npublic interface Greeter { String greet(); }\n",
            "m/app/Hello.java": b"package m.app;\npublic class Hello implements Greeter { "
                                b"public String greet() { return \"hello\"; } }\n",
            "m/app/Main.java": b"""package m.app;
public class Main {
    public static void main(String[] args) {
        java.util.logging.Logger.getLogger("m.app");
        System.out.println("module=" + Main.class.getModule().getName());
        StringBuilder services = new StringBuilder();
        for (Greeter g : java.util.ServiceLoader.load(Greeter.class)) services.append(g.greet());
        System.out.println("services=" + services);
        System.out.println("args=" + String.join("|", args));
    }
}
""",
        }
        for name, text in sources.items():
            (cls.root / "src" / name).parent.mkdir(parents=True, exist_ok=True)
            (cls.root / "src" / name).write_bytes(text)
        subprocess.run([cls.jdk / "bin" / "javac", "-d", cls.root / "classes",
                        *[cls.root / "src" / name for name in sources]], check=True)
        (cls.root / "mods").mkdir()
        subprocess.run([cls.jdk / "bin" / "jar", "--create", "--file", cls.root / "mods" / "m.app.jar",
                        "--main-class", "m.app.Main", "-C", cls.root / "classes", "."], check=True)

    def test_a_module_runs_as_a_module_copied_and_linked(self):
        cases = [
            ([], "rt-std-17-full",
             f"--module-path=<APPDIR>/app/mods/mods\n-Djdk.module.main=m.app\nm.app.Main\n"),
            (["--jlink"], "rt-std-17-linked", "-Djdk.module.main=m.app\nm.app.Main\n"),
        ]
        for extra, runtime, start_file in cases:
            with self.subTest(extra=extra):
                dist = self.dir / f"dist{len(extra)}"
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--module-path", self.root / "mods",
                                "--module", "m.app", "--quiet", *extra)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual((dist / "BrindleApps" / "StartArguments").read_text(), start_file)
                if extra:
                    release = (dist / runtime / "release").read_text()
                    self.assertIn("m.app", release)
                    self.assertIn("java.logging", release)
                    self.assertFalse((dist / "app" / "mods").exists())
                else:
                    self.assertTrue((dist / "app" / "mods" / "mods" / "m.app.jar").is_file())
                # The originals are not used.
                moved = self.root / "mods-away"
                (self.root / "mods").rename(moved)
                try:
                    result = run_native(dist / "start.sh", ["x"], env=VM_SANITIZER_OPTIONS)
                finally:
                    moved.rename(self.root / "mods")
                self.assertEqual(result.code, 0, result)
                self.assertEqual(result.lines, ["module=m.app", "services=hello", "args=x"])

    def test_refusals(self):
        for given, message in [
            (["--module", "m.app"], "--module needs --module-path"),
            (["--module-path", self.root / "mods", "--module", "m.none"],
             "no modular jar or module folder of --module-path holds the module m.none"),
            (["--module-path", self.root / "mods", "--module", "m.app", "--main-class", "x.Y"],
             "give the main class as --module MOD/CLASS"),
        ]:
            with self.subTest(given=given):
                proc = tailpack("bundle", LAUNCHER, self.dir / "dist", "--runtime", self.jdk, *given)
                self.assertEqual(proc.stderr.decode(), f"tailpack bundle: {message}\n")
                self.assertFalse((self.dir / "dist").exists())


OPENJFX = Path("/usr/share/openjfx/lib")  # Debian's openjfx: the module jars (its natives in libopenjfx-jni)


def openjfx_libraries():
    """The native libraries of Debian's libopenjfx-jni, which the module jars lack."""
    listed = subprocess.run(["dpkg", "-L", "libopenjfx-jni"], stdout=subprocess.PIPE, check=True).stdout.decode()
    return [Path(line) for line in listed.splitlines() if line.endswith(".so")]


@unittest.skipUnless(OPENJFX.is_dir() and x_display.available(),
                     "no openjfx, Xvfb, xwininfo, import or libXtst (scripts/setup installs them)")
class JavaFxBundle(Fixture):
    """A JavaFX Application on the class path, with Debian's openjfx as
    modules on the module path: copied into the distribution, or linked into
    the runtime, and the native libraries of libopenjfx-jni carried in the
    runtime's lib/; each window drawn on a virtual display and looked at, the
    libraries mapped from the distribution, none from the machine's."""

    SOURCE = b"""package fx;

import javafx.application.Application;
import javafx.scene.Scene;
import javafx.scene.control.Label;
import javafx.scene.layout.StackPane;
import javafx.stage.Stage;

public class Hello extends Application {
    @Override
    public void start(Stage stage) {
        Label label = new Label("Hello from JavaFX");
        label.setStyle("-fx-font-size: 20px; -fx-text-fill: white;");
        StackPane pane = new StackPane(label);
        pane.setStyle("-fx-background-color: #3366cc;");
        stage.setScene(new Scene(pane, 400, 200));
        stage.setTitle("FxFixture");
        stage.setOnShown(e -> System.out.println("shown " + Application.class.getModule().getName()));
        stage.show();
    }

    public static void main(String[] args) {
        launch(args);
    }
}
"""

    @classmethod
    def setUpClass(cls):
        cls.jdk = find_jdk()
        cls.root = Path(tempfile.mkdtemp(prefix="launcher-it-"))
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        source = cls.root / "src" / "fx" / "Hello.java"
        source.parent.mkdir(parents=True)
        source.write_bytes(cls.SOURCE)
        subprocess.run([cls.jdk / "bin" / "javac", "--module-path", OPENJFX, "--add-modules", "javafx.controls", "-d",
                        cls.root / "classes", source], check=True)
        subprocess.run([cls.jdk / "bin" / "jar", "cfe", cls.root / "fx.jar", "fx.Hello", "-C", cls.root / "classes",
                        "fx"], check=True)

    def test_a_javafx_application_starts_copied_and_linked(self):
        screenshots = ROOT / "build" / "screenshots"
        screenshots.mkdir(parents=True, exist_ok=True)
        libraries = openjfx_libraries()
        self.assertIn("libglass.so", [library.name for library in libraries])
        # Without them, a line says the distribution would take the machine's.
        proc = tailpack("bundle", LAUNCHER, self.dir / "without", "--runtime", self.jdk, "--jar", self.root / "fx.jar",
                        "--module-path", OPENJFX, "--add-modules", "javafx.controls", "--quiet")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn(f"tailpack bundle: the module path holds JavaFX ({OPENJFX / 'javafx.graphics.jar'}) and no "
                      "--native-library names its native libraries: unless its jars hold them, the distribution loads "
                      "those of the machine's java.library.path (Debian's libopenjfx-jni), where there are any\n",
                      proc.stdout.decode())
        shutil.rmtree(self.dir / "without")
        host_folders = {str(library.parent) for library in libraries}
        for extra in ([], ["--jlink"]):
            with self.subTest(extra=extra):
                dist = self.dir / f"dist{len(extra)}"
                runtime = "rt-std-17-linked" if extra else "rt-std-17-full"
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.jdk, "--jar", self.root / "fx.jar",
                                "--module-path", OPENJFX, "--add-modules", "javafx.controls", "--quiet", *extra,
                                *[arg for library in libraries for arg in ("--native-library", library)])
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertIn(f"tailpack bundle: {len(libraries)} native libraries go into {runtime}/lib, the start "
                              "file's java.library.path\n", proc.stdout.decode())
                self.assertNotIn("no --native-library", proc.stdout.decode())
                for library in libraries:
                    copy = dist / runtime / "lib" / library.name
                    self.assertEqual(copy.read_bytes(), library.read_bytes(), copy)
                start_file = (dist / "BrindleApps" / "StartArguments").read_text()
                self.assertIn(f"-Djava.library.path=<APPDIR>/{runtime}/lib\n", start_file)
                if extra:
                    release = (dist / runtime / "release").read_text()
                    self.assertIn("javafx.controls", release)
                    self.assertIn("javafx.graphics", release)
                else:
                    self.assertIn("--module-path=<APPDIR>/app/mods/lib\n--add-modules=javafx.controls\n", start_file)
                display = x_display.Display()
                self.addCleanup(display.close)
                app = subprocess.Popen([dist / "start.sh"], env={**os.environ, **VM_SANITIZER_OPTIONS,
                                                                "DISPLAY": display.name},
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    # The line the application prints once its window is shown.
                    line = app.stdout.readline().decode()
                    self.assertEqual(line, "shown javafx.graphics\n", app.stderr.read(4096) if not line else line)
                    # The launcher runs the VM in its own process: JavaFX's libraries are mapped
                    # there, each from the distribution (Debian's java.library.path names the
                    # package's folder, which the start file's replaces).
                    maps = [line.split()[-1] for line in Path(f"/proc/{app.pid}/maps").read_text().splitlines()
                            if line.split()[-1].endswith(".so")]
                    self.assertIn(str(dist / runtime / "lib" / "libglass.so"), maps)
                    self.assertIn(str(dist / runtime / "lib" / "libprism_es2.so"), maps)
                    self.assertEqual([m for m in maps if os.path.dirname(m) in host_folders], [])
                    display.wait_for_window("FxFixture")
                    shot = screenshots / f"javafx-{'linked' if extra else 'copied'}.png"
                    # The window is mapped white first; the scene, its blue background and
                    # the label's white text, follows with the next pulses.
                    deadline = time.monotonic() + 60
                    colours = ""
                    while "#3366cc" not in colours:
                        self.assertLess(time.monotonic(), deadline, f"the scene was not drawn: {colours}")
                        time.sleep(0.2)
                        display.screenshot(shot)
                        colours = subprocess.run(["convert", shot, "-format", "%c", "histogram:info:"],
                                                 stdout=subprocess.PIPE, check=True).stdout.decode().lower()
                    self.assertIn("#ffffff", colours)
                    # More than the two colours: the label's antialiased letters.
                    self.assertGreater(len(colours.splitlines()), 3, colours)
                finally:
                    app.terminate()
                    app.communicate(timeout=60)


if __name__ == "__main__":
    unittest.main()
