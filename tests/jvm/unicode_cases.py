"""Text beyond ASCII on its way through the launcher: the arguments, the main
class, the folders and the VM options of the Unicode tests, and the Java main
that prints what it receives as code units, shared by the Linux and the
Windows runs."""

from pathlib import Path

from java_fixtures import HELPER, JAVA_UNITS, compile_jars, unit_list, utf16_units

# Each reaches main with its own UTF-16 code units.
ARGUMENTS = [
    ("e acute", "\u00e9"),
    ("euro sign", "\u20ac"),
    ("omega", "\u03a9"),
    ("o double acute, best-fit o", "\u0151"),
    ("Japanese", "\u65e5\u672c"),
    ("Cyrillic", "\u0414\u043c\u0438\u0442\u0440\u0438\u0439"),
    ("beyond U+FFFF", "a\U0001F600b"),
    ("empty", ""),
    # Characters that a best-fit conversion to the ANSI code page turns into
    # the quote, the dash, the blank and the slash of an injected option.
    ("fullwidth quotation marks", "x\uff02 -cp \\\\host\\share\\evil.jar \uff02.txt"),
    ("fullwidth hyphen-minus", "\uff0dcp"),
    ("no-break space", "a\u00a0b"),
    ("division slash", "a\u2215b"),
]

MAIN_CLASS = "demo.Caf\u00e9"

# Folders named outside the ANSI code page (1252 under Wine).
PROGRAMS = "\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b"
JAPANESE = "\u65e5\u672c\u8a9e"
USER = "\u041f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u0435\u043b\u044c"


def quoted_command_line(words):
    """A command line with each word in quotes, as a file association writes
    "%1"; none of the words holds a quote or ends in a backslash."""
    assert all('"' not in word and not word.endswith("\\") for word in words)
    return " ".join(f'"{word}"' for word in words)


SOURCES = {
    "demo/Caf\u00e9.java": """
package demo;
public class Caf\u00e9 {
""" + JAVA_UNITS + """    public static void main(String[] args) {
        System.out.println("app: " + args.length + " arguments");
        for (int i = 0; i < args.length; i++) System.out.println("app: argument " + i + " = " + units(args[i]));
        String x = System.getProperty("x");
        System.out.println("app: x = " + (x == null ? "null" : units(x)));
        System.out.println("app: user.dir = " + units(System.getProperty("user.dir")));
        System.out.println("app: " + lib.Helper.greeting());
        System.out.flush();
    }
}
""",
    **HELPER,
}


def compile_units_fixture(target: Path):
    """Compiles the fixture with the machine's javac into target/app.jar (the
    main class) and target/lib.jar (the class it calls)."""
    compile_jars(SOURCES, target, {"app.jar": "demo", "lib.jar": "lib"})
