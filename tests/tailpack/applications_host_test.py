"""Five applications nobody here wrote, each bundled once with --jlink for the
Linux launcher and run from its distribution: SwingSet2 (Debian's
openjdk-17-demo) draws its window on a virtual display, Debian's Maven builds
a one-class project offline, Debian's Ant compiles and jars one, Debian's
Groovy compiles a script against a library, and Debian's Jython runs a script
that talks through a socket. Maven, Ant and Groovy keep their other jars in a
lib/ folder that jdeps has to read; Jython's manifest names its own by
absolute paths in /usr/share/java, one of them a modular jar whose requires
the JDK lacks. Groovy and Jython are compared with the same run under java.
scripts/setup installs them."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import x_display
from harness import VM_SANITIZER_OPTIONS, find_jdk, host_build, run_native
from icons import icon_images
from tailpack_tool import tailpack

LAUNCHER = host_build() / "launcher"
SETUP_HINT = "; scripts/setup installs it"


def require(path: Path, package: str) -> Path:
    if not path.exists():
        raise AssertionError(f"{path} is missing: Debian's {package} is not installed{SETUP_HINT}")
    return path


def require_program(name: str, package: str) -> str:
    found = shutil.which(name)
    if found is None:
        raise AssertionError(f"no {name}: Debian's {package} is not installed{SETUP_HINT}")
    return found


class LinkedApplication(unittest.TestCase):
    """One distribution per application, linked once and shared by its tests."""

    NAME = ""

    @classmethod
    def make_folder(cls):
        cls.dir = Path(tempfile.mkdtemp(prefix="launcher-app-"))
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        cls.jdk = find_jdk()
        cls.dist = cls.dir / cls.NAME
        cls.app = cls.dist / "app"
        cls.runtime = cls.dist / "rt-std-17-linked"

    @classmethod
    def bundle(cls, *args):
        cls.proc = tailpack("bundle", LAUNCHER, cls.dist, "--runtime", cls.jdk, "--jlink", "--launcher-name", cls.NAME,
                            *args)
        cls.stdout = cls.proc.stdout.decode()

    def check_bundle(self, main_class, jar, modules, left_out, not_honoured=()):
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)
        lines = self.stdout.splitlines()
        # The manifest's attributes that only java -jar honours, each named once.
        for name in not_honoured:
            self.assertIn(f"tailpack bundle: the manifest of {jar} names a {name}, which only the java command's -jar "
                          "honours; the launcher does not", lines)
        lines = [line for line in lines if "only the java command's -jar honours" not in line]
        self.assertEqual(lines[0], f"tailpack bundle: the main class is {main_class}, from the manifest of {jar}")
        self.assertIn(f"from the modules {modules}: ", lines[1])
        self.assertTrue(lines[1].endswith(f"only through services ({left_out}): name those the application needs "
                                          "with --add-modules"), lines[1])
        self.assertRegex(lines[2], rf"^tailpack bundle: {self.dist} is ready \(\d+\.\d MB\); start it with ")

    def linked_modules(self):
        for line in (self.runtime / "release").read_text().splitlines():
            if line.startswith("MODULES="):
                return set(line[len("MODULES="):].strip('"').split())
        raise AssertionError("the linked runtime's release names no modules")


class SwingSet2(LinkedApplication):
    NAME = "swingset2"

    @classmethod
    def setUpClass(cls):
        cls.jar = require(find_jdk() / "demo" / "jfc" / "SwingSet2" / "SwingSet2.jar", "openjdk-17-demo")
        cls.make_folder()
        # AWT keeps its font cache under user.home, which Java takes from the password file, not
        # from HOME: the test's own home folder is named.
        cls.bundle("--jar", cls.jar, "--log", "stdout", "--jvm-option", "-Duser.home=" + os.environ["HOME"])

    def test_bundled_with_the_desktop_module_alone(self):
        self.check_bundle("SwingSet2", self.jar, "java.base,java.desktop",
                          "jdk.crypto.ec, jdk.localedata, jdk.zipfs, jdk.compiler, jdk.charsets",
                          ["SplashScreen-Image"])
        self.assertEqual(self.proc.stderr.decode().splitlines(), [
            "tailpack bundle: jdeps reads 1 jars and class folders for the modules they need",
            "tailpack bundle: jlink links 2 modules into rt-std-17-linked"])

    def test_its_linked_runtime_packs_into_a_deb_that_lintian_accepts(self):
        """jlink leaves legal/java.desktop/ as links, which bundle replaces by the files, so the
        distribution packs as it is; the menu entry names the window class AWT gives SwingSet2."""
        self.assertEqual([p for p in self.runtime.rglob("*") if p.is_symlink()], [])
        icon = self.dir / "icon.png"
        icon.write_bytes(next(data for size, _, _, data in icon_images() if size == 64))
        deb = self.dir / "swingset2.deb"
        proc = tailpack("deb", self.dist, deb, "--maintainer", "Demo Works <packages@demo.example>", "--icon-png",
                        icon, "--app-name", "SwingSet2", "--app-version", "1.0", "--compressor", "gzip")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        lintian = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        self.assertEqual(lintian.returncode, 0, lintian.stdout)
        self.assertNotIn(b"\nE: ", b"\n" + lintian.stdout)
        entry = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE, check=True).stdout
        self.assertIn(b"\nStartupWMClass=SwingSet2\n", entry)

    def test_its_window_is_drawn_on_a_virtual_display(self):
        require_program("Xvfb", "xvfb")
        require_program("xwininfo", "x11-utils")
        require_program("import", "imagemagick")
        screen = x_display.Display()
        self.addCleanup(screen.close)
        display = screen.name
        env = {**os.environ, **VM_SANITIZER_OPTIONS, "DISPLAY": display}
        app = subprocess.Popen([self.dist / "start.sh"], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.addCleanup(app.communicate)
        self.addCleanup(app.kill)

        shot = host_build() / "swingset2.png"
        colors = 0
        deadline = time.monotonic() + 90
        # The window exists first; the demo then fills it with its first page.
        while colors < 500:
            self.assertIsNone(app.poll(), app.stdout.read().decode("latin-1") if app.poll() is not None else "")
            self.assertLess(time.monotonic(), deadline, f"SwingSet2 drew no window in time ({colors} colours)")
            time.sleep(0.5)
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL).stdout.decode("latin-1")
            window = next((line.split()[0] for line in tree.splitlines() if '"SwingSet2": ("SwingSet2"' in line
                           and "1x1+" not in line), None)
            if window is None:
                continue
            # A window that is remapped while it is read gives no picture; the next round reads it again.
            if subprocess.run(["import", "-window", window, shot], env=env, stderr=subprocess.DEVNULL).returncode != 0:
                continue
            counted = subprocess.run(["convert", shot, "-format", "%k", "info:"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
            if counted.returncode != 0 or not counted.stdout.strip().isdigit():
                continue
            colors = int(counted.stdout)
        app.send_signal(signal.SIGTERM)
        output = app.communicate(timeout=60)[0].decode("latin-1")
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-linked", output)
        self.assertIn("[JNILauncher] About to execute static void method.", output)


class Maven(LinkedApplication):
    NAME = "mvn"
    HOME = Path("/usr/share/maven")

    @classmethod
    def setUpClass(cls):
        cls.classworlds = require(cls.HOME / "boot" / "plexus-classworlds-2.x.jar", "maven")
        cls.make_folder()
        project = cls.project = cls.dir / "project"
        # Maven's own layout under app/: its boot jar, lib/ (the jars it loads itself), bin/m2.conf and conf/.
        cls.bundle("--jar", cls.classworlds, "--jar", cls.HOME / "lib", "--jar", cls.HOME / "bin", "--jar",
                   cls.HOME / "conf", "--add-modules", "jdk.compiler", "--jvm-option", f"-Dmaven.home={cls.app}",
                   "--jvm-option", f"-Dclassworlds.conf={cls.app}/bin/m2.conf",
                   "--jvm-option", f"-Dmaven.multiModuleProjectDirectory={project}")
        # The local repository: a copy of Debian's, with the plugins a package build needs.
        require(Path("/usr/share/maven-repo/org/apache/maven/plugins/maven-compiler-plugin"),
                "libmaven-compiler-plugin-java")
        shutil.copytree("/usr/share/maven-repo", project / "repository")
        (project / "src" / "main" / "java" / "demo").mkdir(parents=True)
        (project / "src" / "main" / "java" / "demo" / "Hello.java").write_text(
            'package demo;\npublic class Hello { public static void main(String[] a) '
            '{ System.out.println("built by the bundled Maven"); } }\n')
        (project / "pom.xml").write_text("""<project xmlns="http://maven.apache.org/POM/4.0.0">
  <modelVersion>4.0.0</modelVersion>
  <groupId>demo</groupId>
  <artifactId>hello</artifactId>
  <version>1.0</version>
  <properties>
    <maven.compiler.source>17</maven.compiler.source>
    <maven.compiler.target>17</maven.compiler.target>
    <project.build.sourceEncoding>UTF-8</project.build.sourceEncoding>
  </properties>
</project>
""")

    def test_bundled_with_the_modules_of_the_jars_in_lib(self):
        self.check_bundle("org.codehaus.plexus.classworlds.launcher.Launcher", self.classworlds,
                          "java.base,java.compiler,java.desktop,java.naming,java.security.jgss,java.sql,"
                          "jdk.unsupported,jdk.compiler", "jdk.crypto.ec, jdk.localedata, jdk.zipfs, jdk.charsets")
        # Its boot jar and those in lib/; bin/ and conf/ hold no class files.
        jars = len(list((self.HOME / "lib").rglob("*.jar")))
        self.assertIn(f"tailpack bundle: jdeps reads {jars + 1} jars and class folders for the modules they need",
                      self.proc.stderr.decode().splitlines())
        self.assertTrue({"java.logging", "jdk.compiler"} <= self.linked_modules())

    def test_package_builds_the_jar_offline(self):
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)
        result = run_native(self.dist / "start.sh", ["-o", "-B", f"-Dmaven.repo.local={self.project / 'repository'}",
                                                     "package"], cwd=self.project, env=VM_SANITIZER_OPTIONS, timeout=300)
        self.assertEqual(result.code, 0, result)
        self.assertIn("[INFO] BUILD SUCCESS", result.lines)
        jar = self.project / "target" / "hello-1.0.jar"
        run = subprocess.run([self.runtime / "bin" / "java", "-cp", jar, "demo.Hello"], stdout=subprocess.PIPE)
        self.assertEqual(run.stdout, b"built by the bundled Maven\n")


class Ant(LinkedApplication):
    NAME = "ant"
    HOME = Path("/usr/share/ant")

    @classmethod
    def setUpClass(cls):
        cls.launcher_jar = require(cls.HOME / "lib" / "ant-launcher.jar", "ant")
        cls.make_folder()
        # Ant's launcher loads the jars of its library folder itself.
        cls.bundle("--jar", cls.launcher_jar, "--jar", cls.HOME / "lib", "--add-modules", "jdk.compiler",
                   "--jvm-option", f"-Dant.home={cls.app}", "--jvm-option", f"-Dant.library.dir={cls.app}/lib")

    def test_bundled_with_the_modules_of_the_jars_in_lib(self):
        self.check_bundle("org.apache.tools.ant.launch.Launcher", self.launcher_jar,
                          "java.base,java.management,java.rmi,java.scripting,java.sql,jdk.compiler",
                          "jdk.crypto.ec, jdk.localedata, jdk.zipfs, jdk.charsets")
        # java.xml, which Ant's parser needs, comes with java.sql.
        self.assertIn("java.xml", self.linked_modules())

    def test_a_build_compiles_and_jars(self):
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)
        project = self.dir / "project"
        (project / "src" / "demo").mkdir(parents=True)
        (project / "src" / "demo" / "Hi.java").write_text(
            'package demo;\npublic class Hi { public static void main(String[] a) '
            '{ System.out.println("built by the bundled Ant"); } }\n')
        (project / "build.xml").write_text("""<project name="hi" default="jar">
  <target name="jar">
    <mkdir dir="classes"/>
    <javac srcdir="src" destdir="classes" includeantruntime="false"/>
    <jar destfile="hi.jar" basedir="classes">
      <manifest><attribute name="Main-Class" value="demo.Hi"/></manifest>
    </jar>
  </target>
</project>
""")
        result = run_native(self.dist / "start.sh", cwd=project, env=VM_SANITIZER_OPTIONS, timeout=300)
        self.assertEqual(result.code, 0, result)
        self.assertIn("BUILD SUCCESSFUL", result.lines)
        run = subprocess.run([self.runtime / "bin" / "java", "-jar", project / "hi.jar"], stdout=subprocess.PIPE)
        self.assertEqual(run.stdout, b"built by the bundled Ant\n")


def compare_runs(case, bundled, under_java):
    """The bundle's run and java's: the same output and exit code."""
    case.assertEqual((bundled.code, bundled.lines), (under_java.code, under_java.lines), f"{bundled}\n{under_java}")


class Groovy(LinkedApplication):
    """groovyc as a command-line tool: Debian's groovyc starts GroovyStarter,
    which loads the jars of /usr/share/groovy/lib itself and then the
    compiler; the bundle puts that folder of jars on the class path and
    starts the compiler."""

    NAME = "groovyc"
    LIB = Path("/usr/share/groovy/lib")
    COMPILER = "org.codehaus.groovy.tools.FileSystemCompiler"

    @classmethod
    def setUpClass(cls):
        cls.groovy_jar = require(Path("/usr/share/java/groovy.jar"), "groovy")
        cls.make_folder()
        cls.bundle("--jar", cls.LIB, "--main-class", cls.COMPILER, "--console")
        # A library in Java that the script uses, and the script.
        project = cls.project = cls.dir / "project"
        (project / "src" / "greet").mkdir(parents=True)
        (project / "src" / "greet" / "Greeter.java").write_text(
            "package greet;\npublic class Greeter { public static String greet(String who) "
            '{ return "hello, " + who; } }\n')
        subprocess.run([cls.jdk / "bin" / "javac", "-d", project / "classes", project / "src" / "greet" / "Greeter.java"],
                       check=True)
        subprocess.run([cls.jdk / "bin" / "jar", "cf", project / "greet.jar", "-C", project / "classes", "greet"],
                       check=True)
        (project / "Hello.groovy").write_text("""import greet.Greeter

class Hello {
    static void main(String[] args) {
        def names = ['groovyc', 'the bundle'].collect { Greeter.greet(it) }
        println names.join('; ')
        println "args=${args.join('|')}"
        System.exit(names.size() + 2)
    }
}
""")

    def test_bundled_with_the_modules_of_the_jars_in_lib(self):
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)
        # The jars in lib/ whose links lead somewhere (Debian's lib/ names some of packages not installed).
        jars = len([p for p in self.LIB.iterdir() if p.name.endswith(".jar") and p.exists()])
        self.assertIn(f"tailpack bundle: jdeps reads {jars} jars and class folders for the modules they need",
                      self.proc.stderr.decode().splitlines())
        self.assertIn("tailpack bundle: jlink made the runtime of rt-std-17-linked from the modules java.base,"
                      "java.desktop,java.management.rmi,java.prefs,java.scripting,java.sql,jdk.unsupported: ",
                      self.stdout)
        self.assertEqual((self.dist / "BrindleApps" / "StartArguments").read_text(),
                         f"-cp\napp/lib/*\n{self.COMPILER}\n")

    def test_groovyc_compiles_as_under_java(self):
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)
        compile_args = ["-cp", "greet.jar", "-d"]
        bundled = run_native(self.dist / "start.sh", [*compile_args, "by-bundle", "Hello.groovy"], cwd=self.project,
                             env=VM_SANITIZER_OPTIONS, timeout=300)
        self.assertEqual(bundled.code, 0, bundled)
        under_java = subprocess.run([self.jdk / "bin" / "java", "-cp", self.groovy_jar, self.COMPILER, *compile_args,
                                     "by-java", "Hello.groovy"], cwd=self.project, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(under_java.returncode, 0, under_java.stderr)
        classes = sorted(p.name for p in (self.project / "by-java").iterdir())
        self.assertEqual(sorted(p.name for p in (self.project / "by-bundle").iterdir()), classes)
        self.assertIn("Hello.class", classes)
        # Each compiled program run the same way: both print and end alike.
        runs = [subprocess.run([self.jdk / "bin" / "java", "-cp", f"{out}:greet.jar:{self.groovy_jar}", "Hello", "a",
                                "b c"], cwd=self.project, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                for out in ("by-bundle", "by-java")]
        self.assertEqual(runs[0].stdout, b"hello, groovyc; hello, the bundle\nargs=a|b c\n", runs[0].stderr)
        self.assertEqual((runs[0].returncode, runs[0].stdout), (runs[1].returncode, runs[1].stdout))
        self.assertEqual(runs[0].returncode, 4)


class Jython(LinkedApplication):
    """Jython, whose manifest names its jars by absolute paths: each copied
    into app/class-path/ and read by jdeps, so that the linked runtime has
    jdk.unsupported, which netty (Jython's sockets) needs for sun.misc.Unsafe.
    The classes the JVM loads are logged, to show they all come from the
    distribution although the originals stand in /usr/share/java."""

    NAME = "jython"
    SCRIPT = """import socket
import sys
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
client = socket.create_connection(server.getsockname())
peer, _ = server.accept()
client.sendall(b"ping through a socket")
print("received=" + peer.recv(100))
print("resolved=" + socket.gethostbyname("localhost"))
for s in (client, peer, server):
    s.close()
sys.exit(3)
"""

    @classmethod
    def setUpClass(cls):
        cls.jar = require(Path("/usr/share/java/jython.jar"), "jython")
        cls.make_folder()
        cls.class_log = cls.dir / "classes.log"
        cls.bundle("--jar", cls.jar, "--console", "--jvm-option", f"-Xlog:class+load=info:file={cls.class_log}")
        cls.script = cls.dir / "sockets.py"
        cls.script.write_text(cls.SCRIPT)

    def test_bundled_with_the_class_path_jars_and_the_modules_they_need(self):
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)
        lines = self.stdout.splitlines()
        self.assertEqual(lines[0], f"tailpack bundle: the main class is org.python.util.jython, from the manifest of "
                                   f"{self.jar}")
        for name in ("netty-common.jar", "netty-transport.jar", "jaxb-api.jar", "jnr-posix.jar"):
            self.assertIn(f"tailpack bundle: app/class-path/{name}, named by the Class-Path of jython.jar, goes on "
                          "the class path first", lines)
            self.assertTrue((self.app / "class-path" / name).is_file(), name)
        modules = self.linked_modules()
        # netty's sun.misc.Unsafe; java.desktop, which jaxb-api's descriptor requires (its java.activation
        # is no module of the JDK's).
        self.assertTrue({"jdk.unsupported", "java.desktop", "java.sql"} <= modules, modules)
        self.assertNotIn("java.activation", modules)
        # The copies of the absolute entries first, the jar that names them after, and last the jars that
        # the copies name by relative entries, beside them (commons-compress names xz.jar so).
        class_path = (self.dist / "BrindleApps" / "StartArguments").read_text().splitlines()[-2].split(":")
        main = class_path.index("app/jython.jar")
        self.assertTrue(all(entry.startswith("app/class-path/") for entry in class_path[:main]), class_path)
        self.assertEqual(class_path[main + 1:], ["app/class-path/xz.jar"])
        self.assertIn("tailpack bundle: app/class-path/xz.jar, named by the Class-Path of commons-compress.jar, goes "
                      "on the class path", lines)

    def test_a_script_with_sockets_runs_as_under_java(self):
        self.assertEqual(self.proc.returncode, 0, self.proc.stderr)
        bundled = run_native(self.dist / "start.sh", [self.script], cwd=self.dir, env=VM_SANITIZER_OPTIONS,
                             timeout=300)
        under_java = run_native(self.jdk / "bin" / "java", ["-jar", self.jar, self.script], cwd=self.dir, timeout=300)
        compare_runs(self, bundled, under_java)
        self.assertEqual(bundled.code, 3, bundled)
        self.assertEqual(bundled.lines, ["received=ping through a socket", "resolved=127.0.0.1"])
        # Every class from a jar came from the distribution's copies, none from /usr/share/java.
        sources = re.findall(r"source: (?:jar:)?file:(\S+)", self.class_log.read_text())
        self.assertIn(f"{self.app}/class-path/netty-common.jar", sources)
        self.assertEqual([s for s in sources if not s.startswith(f"{self.dist}/")], [])


if __name__ == "__main__":
    unittest.main()
