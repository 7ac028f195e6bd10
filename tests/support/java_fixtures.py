"""The Java application that the suites with a real VM start through the
launcher, compiled with the machine's javac at test time: app.jar holds the
main classes, lib.jar the class they call from a second class-path entry.
The Linux suite runs it on the machine's JDK, the Windows suite on HotSpot
through the bridge; both read what it prints. The suites with fixtures of
their own compile them here too."""

import os
import subprocess
import zipfile
from pathlib import Path

from harness import find_jdk

# javac names a class file after its class, in the locale's encoding.
JAVA_LOCALE = {"LC_ALL": "C.UTF-8"}

HELPER = {
    "lib/Helper.java": """
package lib;
public class Helper {
    public static String greeting() { return "helper from the second jar"; }
}
""",
}

APPLICATION = {
    # What it was started with, in a few lines that the Linux suite compares whole.
    "app/Main.java": """
package app;
public class Main {
    public static void main(String[] args) {
        System.out.println("app: " + args.length + " arguments");
        for (int i = 0; i < args.length; i++) System.out.println("app: argument " + i + " = " + args[i]);
        System.out.println("app: x = " + System.getProperty("x"));
        System.out.println("app: class path = " + System.getProperty("java.class.path"));
        System.out.println("app: injected = " + System.getProperty("injected"));
        System.out.println("app: tool = " + System.getProperty("tool"));
        System.out.println("app: _JAVA_OPTIONS = " + System.getenv("_JAVA_OPTIONS"));
        System.out.println("app: JAVA_TOOL_OPTIONS = " + System.getenv("JAVA_TOOL_OPTIONS"));
        System.out.println("app: " + lib.Helper.greeting());
        System.out.flush();
    }
}
""",
    # The same facts and the VM's name and heap, one named fact a line, for a
    # suite that reads each fact on its own.
    "app/Report.java": """
package app;
public class Report {
    public static void main(String[] args) {
        System.out.println("app: argument count = " + args.length);
        for (int i = 0; i < args.length; i++) System.out.println("app: argument " + i + " = " + args[i]);
        for (String name : new String[] {"x", "y", "injected", "tool", "java.class.path", "java.vm.name", "user.dir"}) {
            System.out.println("app: property " + name + " = " + System.getProperty(name));
        }
        for (String name : new String[] {"_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS"}) {
            System.out.println("app: environment " + name + " = " + System.getenv(name));
        }
        System.out.println("app: max heap MiB = " + Runtime.getRuntime().maxMemory() / (1024 * 1024));
        System.out.println("app: " + lib.Helper.greeting());
    }
}
""",
    "app/Throws.java": """
package app;
public class Throws {
    public static void main(String[] args) {
        System.out.println("app: about to throw");
        System.out.flush();
        throw new IllegalStateException("thrown by the fixture");
    }
}
""",
    "app/Exit42.java": """
package app;
public class Exit42 {
    public static void main(String[] args) {
        System.out.println("app: exiting with 42");
        System.out.flush();
        System.exit(42);
    }
}
""",
    "app/Exit43FromThread.java": """
package app;
public class Exit43FromThread {
    public static void main(String[] args) throws InterruptedException {
        Thread exiting = new Thread(() -> {
            System.out.println("app: exiting with 43 from a second thread");
            System.exit(43);
        });
        exiting.start();
        exiting.join();
        System.out.println("app: main outlived System.exit");
    }
}
""",
    # A class whose only methods named main and run are not the entry point.
    "app/NoMain.java": """
package app;
public class NoMain {
    public static void main(int notTheEntry) {}
    public static void run(String[] args) {}
}
""",
    # main returns while a non-daemon thread still has work: the VM's end waits for it.
    "app/Lingers.java": """
package app;
public class Lingers {
    public static void main(String[] args) {
        Thread worker = new Thread(() -> {
            try { Thread.sleep(1500); } catch (InterruptedException e) { return; }
            System.out.println("app: worker finished");
            System.out.flush();
        });
        worker.setDaemon(false);
        worker.start();
        System.out.println("app: main returns");
        System.out.flush();
    }
}
""",
    # A non-daemon thread that waits for main's thread to end, as a
    # joined main does: the VM's end waits for it, and main's thread must end first.
    "app/JoinsMain.java": """
package app;
public class JoinsMain {
    public static void main(String[] args) {
        Thread main = Thread.currentThread();
        Thread joiner = new Thread(() -> {
            try { main.join(60000); } catch (InterruptedException e) { return; }
            System.out.println("app: joiner saw main " + main.getState());
            System.out.flush();
        });
        joiner.start();
        System.out.println("app: main returns");
        System.out.flush();
    }
}
""",
    # An error logger: the exception from main reaches the default handler.
    "app/ThrowsToHandler.java": """
package app;
public class ThrowsToHandler {
    public static void main(String[] args) {
        Thread.setDefaultUncaughtExceptionHandler((thread, e) -> {
            System.out.println("app: handler got " + e + " on thread " + thread.getName());
            System.out.flush();
        });
        throw new IllegalStateException("thrown to the handler");
    }
}
""",
    # A graceful shutdown hook: it stops main's work and waits for main's thread.
    "app/GracefulHook.java": """
package app;
public class GracefulHook {
    static volatile boolean running = true;
    public static void main(String[] args) {
        Thread main = Thread.currentThread();
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            running = false;
            try { main.join(60000); } catch (InterruptedException e) { return; }
            System.out.println("app: hook saw main " + main.getState());
            System.out.flush();
        }));
        System.out.println("app: main returns");
        System.out.flush();
    }
}
""",
    # A service stopped by a signal: its shutdown hook ends main's loop and
    # waits for main's thread before the VM halts.
    "app/ServesUntilStopped.java": """
package app;
public class ServesUntilStopped {
    static volatile boolean running = true;
    public static void main(String[] args) throws InterruptedException {
        Thread main = Thread.currentThread();
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            running = false;
            try { main.join(60000); } catch (InterruptedException e) { return; }
            System.out.println("app: hook saw main " + main.getState());
            System.out.flush();
        }));
        System.out.println("app: serving");
        System.out.flush();
        while (running) Thread.sleep(10);
        System.out.println("app: main stopped");
        System.out.flush();
    }
}
""",
    # A class that is there but does not load: its static initializer throws.
    "app/Unloadable.java": """
package app;
public class Unloadable {
    static final int VALUE = Integer.parseInt("not a number");
    public static void main(String[] args) {
        System.out.println("app: never here " + VALUE);
    }
}
""",
    # Fills the heap until the VM gives up.
    "app/Exhausts.java": """
package app;
public class Exhausts {
    public static void main(String[] args) {
        java.util.List<long[]> kept = new java.util.ArrayList<>();
        while (true) kept.add(new long[1 << 20]);
    }
}
""",
    # Recursion as deep as its argument asks: the stack of main's thread.
    "app/Deep.java": """
package app;
public class Deep {
    static int down(int n) { return n == 0 ? 0 : 1 + down(n - 1); }
    public static void main(String[] args) {
        int depth = Integer.parseInt(args[0]);
        try {
            System.out.println("app: reached depth " + down(depth));
        } catch (StackOverflowError e) {
            System.out.println("app: stack overflow");
        }
        System.out.flush();
    }
}
""",
    **HELPER,
}


def utf16_units(text: str):
    """The UTF-16 code units of a text, as Java holds it."""
    data = text.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


# units(text) in Java: a string's code units as unit_list gives them, for the
# fixtures that print what they were handed.
JAVA_UNITS = """    static String units(String text) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            if (i > 0) out.append(' ');
            out.append(String.format("U+%04X", (int) text.charAt(i)));
        }
        return out.toString();
    }
"""


def unit_list(text: str) -> str:
    """The code units as "U+0061 U+D83D U+DE00 U+0062"."""
    return " ".join(f"U+{unit:04X}" for unit in utf16_units(text))


# The main forms of Java 25 (JEP 512), compiled by a JDK 25 where the machine
# has one: an instance main, a static main without arguments, and a compact
# source file, whose class is unnamed and has an instance main.
MAIN_FORMS = {
    "app/InstanceMain.java": """
package app;
class InstanceMain {
    void main(String[] args) {
        System.out.println("app: instance main with " + args.length + " arguments");
    }
}
""",
    "app/StaticWithoutArguments.java": """
package app;
class StaticWithoutArguments {
    static void main() {
        System.out.println("app: static main without arguments");
    }
}
""",
    "Compact.java": """
void main() {
    IO.println("app: compact source file");
}
""",
}

# A JavaFX application without main: it shows that it started and ends.
JAVAFX_APPLICATION = {
    "fx/Window.java": """
package fx;
public class Window extends javafx.application.Application {
    @Override
    public void start(javafx.stage.Stage stage) {
        System.out.println("app: JavaFX started with " + getParameters().getRaw());
        System.out.flush();
        javafx.application.Platform.exit();
    }
}
""",
}

# Where the machine's JDK 25 is, if it has one (the base image's Temurin).
JDK25_CANDIDATES = ("/usr/lib/jvm/temurin-25-jdk-amd64",)

# Debian's JavaFX (the openjfx package): its jars.
JAVAFX_LIB = Path("/usr/share/openjfx/lib")


def javafx_natives_present(bits: int) -> bool:
    """Whether Debian's JavaFX has its native libraries for a VM of that width."""
    triplet = "x86_64-linux-gnu" if bits == 64 else "i386-linux-gnu"
    return (Path("/usr/lib") / triplet / "jni" / "libglass.so").is_file()


def find_jdk25():
    """A JDK 25 of the machine, or None."""
    for candidate in JDK25_CANDIDATES:
        if (Path(candidate) / "bin" / "javac").is_file():
            return Path(candidate)
    return None


def javafx_jars():
    """The JavaFX jars the JavaFX fixture runs with (none: not installed)."""
    return sorted(JAVAFX_LIB.glob("javafx.*.jar")) if JAVAFX_LIB.is_dir() else []


def compile_classes(sources: dict, target: Path, jdk: Path = None, release: str = "17", class_path=()) -> Path:
    """Compiles the sources (path -> text) with the machine's javac (or that
    of `jdk`) into target/classes, which it returns."""
    src, classes = target / "src", target / "classes"
    for name, text in sources.items():
        (src / name).parent.mkdir(parents=True, exist_ok=True)
        (src / name).write_text(text, encoding="utf-8")
    path = ["-cp", ":".join(str(entry) for entry in class_path)] if class_path else []
    subprocess.run([str((jdk or find_jdk()) / "bin" / "javac"), "--release", release, "-encoding", "UTF-8", *path,
                    "-d", str(classes), *[str(src / name) for name in sources]], check=True,
                   env={**os.environ, **JAVA_LOCALE})
    return classes


def compile_jars(sources: dict, target: Path, jars: dict, **javac) -> Path:
    """Compiles the sources (compile_classes takes `javac`) and packs each jar
    (name -> package) of target from the classes of its package; returns the
    classes folder."""
    classes = compile_classes(sources, target, **javac)
    for jar, package in jars.items():
        with zipfile.ZipFile(target / jar, "w") as archive:
            for file in sorted((classes / package).glob("*.class")):
                archive.write(file, f"{package}/{file.name}")
    return classes


def compile_application(target: Path):
    """target/app.jar and target/lib.jar of the application above."""
    compile_jars(APPLICATION, target, {"app.jar": "app", "lib.jar": "lib"})
