"""What the start-anywhere suites share on both systems: an application
bundled with its start file that prints what it was started with, the Maven
and Ant distributions of this machine (Debian's maven and ant packages) as
bundles whose JVM options name the master folder by its token, and bundles
whose runtime folder is a small stand-in that the suite completes with links
to a real runtime, so that no case copies a whole Java runtime."""

import os
import re
import shutil
from pathlib import Path

from java_fixtures import JAVA_UNITS, compile_jars, unit_list
from tailpack_tool import tailpack

# One argument with a blank, Cyrillic, Japanese and a character beyond U+FFFF.
ARGUMENT = "\u0414\u043c\u0438\u0442\u0440\u0438\u0439 \u65e5\u672c a\U0001F600b"
# Folders outside the Windows code page (1252 under Wine).
CYRILLIC = "\u0414\u043c\u0438\u0442\u0440\u0438\u0439"
CJK = "\u65e5\u672c\u8a9e"

MAVEN_HOME = Path("/usr/share/maven")
ANT_HOME = Path("/usr/share/ant")
MAVEN_VERSION_LINE = "Apache Maven 3."
ANT_VERSION_LINE = "Apache Ant(TM) version 1."

SOURCES = {
    "notes/Main.java": """
package notes;
public class Main {
""" + JAVA_UNITS + """    public static void main(String[] args) {
        System.out.println("app: " + args.length + " arguments");
        for (int i = 0; i < args.length; i++) System.out.println("app: argument " + i + " = " + units(args[i]));
        System.out.println("app: user.dir = " + units(System.getProperty("user.dir")));
        String home = System.getProperty("notes.home");
        System.out.println("app: home holds the jar = " + new java.io.File(home, "app/notes.jar").isFile());
        System.out.flush();
    }
}
""",
}


def compile_notes(target: Path) -> Path:
    """target/notes.jar."""
    compile_jars(SOURCES, target, {"notes.jar": "notes"})
    return target / "notes.jar"


def token_path(windows: bool, *parts) -> str:
    """A path under the master folder, by its token, in the system's form."""
    return ("\\" if windows else "/").join(("<APPDIR>",) + parts)


def stand_in_runtime(folder: Path, vm_library: str, vm_library_bytes: bytes) -> Path:
    """A runtime folder with only its VM library and its release file, for bundle to copy."""
    (folder / vm_library).parent.mkdir(parents=True, exist_ok=True)
    (folder / vm_library).write_bytes(vm_library_bytes)
    (folder / "release").write_text('JAVA_VERSION="17"\n')
    return folder


def bundle(launcher: Path, out: Path, runtime: Path, main_class: str, jars, jvm_options=(), extra=()):
    """tailpack bundle; raises with its error when it fails."""
    args = ["bundle", launcher, out, "--runtime", runtime, "--main-class", main_class]
    for jar in jars:
        args += ["--jar", jar]
    for option in jvm_options:
        args += ["--jvm-option", option]
    proc = tailpack(*args, *extra)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode("utf-8", "replace"))
    return out


def notes_bundle(launcher: Path, out: Path, runtime: Path, jar: Path, windows: bool, extra=()):
    return bundle(launcher, out, runtime, "notes.Main", [jar], [f"-Dnotes.home={token_path(windows)}"], extra)


def maven_bundle(launcher: Path, out: Path, runtime: Path, windows: bool, extra=()):
    """Maven as its mvn script starts it, with its home as a folder of the bundle."""
    options = [f"-Dclassworlds.conf={token_path(windows, 'app', 'maven', 'bin', 'm2.conf')}",
               f"-Dmaven.home={token_path(windows, 'app', 'maven')}", "-Dmaven.multiModuleProjectDirectory=."]
    jars = [next((MAVEN_HOME / "boot").glob("plexus-classworlds*.jar")), MAVEN_HOME]
    return bundle(launcher, out, runtime, "org.codehaus.plexus.classworlds.launcher.Launcher", jars, options, extra)


def ant_bundle(launcher: Path, out: Path, runtime: Path, windows: bool, extra=()):
    """Ant as its ant script starts it, with its home as a folder of the bundle."""
    options = [f"-Dant.home={token_path(windows, 'app', 'ant')}",
               f"-Dant.library.dir={token_path(windows, 'app', 'ant', 'lib')}"]
    return bundle(launcher, out, runtime, "org.apache.tools.ant.launch.Launcher",
                  [ANT_HOME / "lib" / "ant-launcher.jar", ANT_HOME], options, extra)


def tool_lines(output: bytes):
    """A tool's output lines without the colours Maven puts around some."""
    return [re.sub(r"\x1b\[[0-9;]*m", "", line).rstrip("\r") for line in output.decode("utf-8").split("\n") if line]


def app_lines(lines):
    return [line for line in lines if line.startswith("app: ")]


def expected_notes_lines(arguments, folder: Path):
    """What the application prints when started with `arguments` from `folder`."""
    return ([f"app: {len(arguments)} arguments"] +
            [f"app: argument {i} = {unit_list(argument)}" for i, argument in enumerate(arguments)] +
            [f"app: user.dir = {unit_list(os.path.realpath(folder))}", "app: home holds the jar = true"])


def tools_installed() -> bool:
    return MAVEN_HOME.is_dir() and ANT_HOME.is_dir()


def move(folder: Path, target: Path) -> Path:
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.move(str(folder), str(target))
    return target


# The tools started from another folder: (name, bundle maker, arguments, the version line's start).
TOOL_CASES = [("maven", maven_bundle, ["--version"], MAVEN_VERSION_LINE),
              ("ant", ant_bundle, ["-version"], ANT_VERSION_LINE)]
