"""tailpack deb against a Linux distribution of the host launcher: the
package's fields and files, the application started from the unpacked tree,
its menu entry checked by desktop-file-validate and the package by lintian;
and the refusals, which leave neither OUT nor a temporary behind."""

import gzip
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import VM_SANITIZER_OPTIONS, Fixture, find_jdk, host_build, launcher_log, run_native
from icons import icon_images, ico_file
from linux_package_cases import BITMAP_ICO, LAUNCHER, MAINTAINER, Distribution, bitmap_pixels, check_interruption, \
    make_distribution, png_pixels, remove_distribution
from start_anywhere_cases import ANT_VERSION_LINE, ant_bundle, tools_installed
from tailpack_tool import tailpack, tailpack_path

# The tags the package's own overrides carry, each with the reason it states:
# the application lives under /opt by design, and neither the launcher (whose
# tail strip would cut off) nor the runtime's libraries are stripped.
OVERRIDDEN = {"dir-or-file-in-opt", "unstripped-binary-or-object"}
# The warnings a bundled application gets: its jars lie under /opt, not in /usr/share/java.
EXPECTED_WARNINGS = {"jar-not-in-usr-share"}


def run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                          **kwargs)


def control_fields(deb):
    """The control file's fields; a continued field keeps its line breaks."""
    proc = run("dpkg-deb", "--field", deb)
    assert proc.returncode == 0, proc.stderr
    fields = {}
    name = None
    for line in proc.stdout.decode().splitlines():
        if line.startswith(" "):
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(": ")
            fields[name] = value
    return fields


def contents(deb):
    """path -> (mode, owner) of every entry of the data archive."""
    proc = run("dpkg-deb", "--contents", deb)
    assert proc.returncode == 0, proc.stderr
    entries = {}
    for line in proc.stdout.decode().splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        entries[path[2:].rstrip("/")] = (mode, owner)
    return entries


def lintian_tags(deb, *options):
    """lintian's exit code and (level, tag, context) of each tag it reports (overridden ones as level O
    with --show-overrides)."""
    proc = run("lintian", "--tag-display-limit", "0", *options, deb)
    tags = []
    for line in proc.stdout.decode().splitlines():
        level, _, rest = line.partition(": ")
        if level in ("E", "W", "I", "P", "X", "O") and ": " in rest:
            tag, _, context = rest.partition(": ")[2].partition(" ")
            tags.append((level, tag, context))
    return proc.returncode, tags


def bind_mount_works():
    """Whether this machine lets a test mount the unpacked /opt where the command looks for it."""
    return shutil.which("unshare") is not None and \
        run("unshare", "--mount", "--map-root-user", "true").returncode == 0


def setUpModule():
    make_distribution("launcher-deb-")


def tearDownModule():
    remove_distribution()


class Package(Fixture, Distribution):
    def check_unpacked(self, deb, package, app_name, args):
        """Unpacks the package, checks its menu entry and starts the application from the tree."""
        tree = self.dir / package / "tree"
        tree.parent.mkdir()
        proc = run("dpkg", "-x", deb, tree)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        desktop = tree / "usr" / "share" / "applications" / f"{package}.desktop"
        proc = run("desktop-file-validate", desktop)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        entry = dict(line.split("=", 1) for line in desktop.read_text().splitlines()[1:])
        self.assertEqual(entry["Exec"], package)
        self.assertEqual(entry["Icon"], package)
        # What AWT names the application's windows (WM_CLASS), so that a dock matches them to the entry.
        self.assertEqual(entry["StartupWMClass"], "demo-Hello")
        self.assertEqual(entry["Name"].replace("\\\\", "\\"), app_name)
        command = tree / "usr" / "bin" / package
        self.assertIn(f'exec /opt/{package}/start.sh "$@"\n', command.read_text())
        # Every file as md5sums lists it.
        proc = run("dpkg-deb", "--ctrl-tarfile", deb)
        control = self.dir / package / "control"
        control.mkdir()
        subprocess.run(["tar", "-x", "-C", control], input=proc.stdout, check=True)
        proc = run("md5sum", "--check", "--quiet", control / "md5sums", cwd=tree)
        self.assertEqual((proc.returncode, proc.stdout), (0, b""), proc.stderr)

        folder = tree / "opt" / package
        state = self.dir / package / "state"
        result = run_native(folder / "start.sh", args, cwd=self.dir,
                            env={**VM_SANITIZER_OPTIONS, "XDG_STATE_HOME": str(state)})
        self.assertEqual(result.code, 0, result)
        self.assertIn("args=" + "|".join(args), result.lines)
        self.assertIn(f"home={folder}/{self.runtime}", result.lines)
        # The tail's name, whatever the menu shows; the log in the user's local data.
        self.assertIn("[Launcher] App Name = Hello Demo", launcher_log(state, "Hello Demo"))
        if bind_mount_works():
            # The command as the menu runs it, with the unpacked /opt in its place.
            proc = run("unshare", "--mount", "--map-root-user", "sh", "-c", 'mount --bind "$1" /opt && shift && '
                       'exec "$@"', "sh", tree / "opt", command, *args,
                       env={**os.environ, **VM_SANITIZER_OPTIONS})
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertIn(("args=" + "|".join(args)).encode(), proc.stdout)
            self.assertIn(f"home=/opt/{package}/{self.runtime}".encode(), proc.stdout)
        return tree

    def check_lintian(self, deb, package):
        # One run (lintian takes seconds a package) for what fails the package and what the overrides
        # hide: an error shown as overridden fails --fail-on too, so the errors are read off the tags;
        # the exit code says only that lintian itself did not fail (1).
        code, tags = lintian_tags(deb, "--fail-on", "error", "--show-overrides", "--display-info")
        self.assertIn(code, (0, 2), tags)
        self.assertEqual([tag for tag in tags if tag[0] == "E"], [])
        # The launcher is built as the distribution builds its programs: fortified and bound at start
        # (a Debug build, the sanitizers', is not optimized, which fortify needs).
        debug = "CMAKE_BUILD_TYPE:STRING=Debug" in (host_build() / "CMakeCache.txt").read_text()
        self.assertEqual({tag for _, tag, _ in tags if tag.startswith("hardening-")},
                         {"hardening-no-fortify-functions"} if debug else set(), tags)
        self.assertLessEqual({tag for level, tag, _ in tags if level == "W"}, EXPECTED_WARNINGS, tags)
        # The overrides cover the distribution's folder and nothing else.
        overridden = [(tag, context) for level, tag, context in tags if level == "O"]
        self.assertEqual({tag for tag, _ in overridden}, OVERRIDDEN)
        for tag, context in overridden:
            self.assertTrue(context.startswith(f"[opt/{package}/"), (tag, context))

    def test_the_package_of_a_distribution(self):
        png64 = next(data for size, _, _, data in icon_images() if size == 64)
        self.write("icon.png", png64)
        license_text = "Use it as you like.\n"
        self.write("LICENSE", license_text.encode())
        cases = [
            # (options, package, version, app name, icon size, the icon's bytes, args)
            (["--icon", self.ico], "hello-demo", "1.0", "Hello Demo", 256,
             next(data for size, _, _, data in icon_images() if size == 256), ["one", "two words"]),
            (["--icon-png", self.dir / "icon.png", "--package", "hello", "--app-name", "Hello Ünïcode \\ Edition",
              "--app-version", "2:2.0~rc1-3", "--summary", "greets whoever starts it",
              "--description", "Hello prints its arguments.\n\nIt shows where its runtime lies, " * 3,
              "--depends", "fonts-dejavu-core", "--compressor", "gzip", "--categories", "Development;Java",
              "--homepage", "https://demo.example/hello", "--copyright", "2025-2026 Demo Works",
              "--license-file", self.dir / "LICENSE", "--section", "java"],
             "hello", "2:2.0~rc1-3", "Hello Ünïcode \\ Edition", 64, png64, ["$x", ""]),
        ]
        for options, package, version, app_name, icon_size, icon, args in cases:
            with self.subTest(package=package):
                deb = self.dir / f"{package}.deb"
                # The second runs under a umask that would leave folders to their owner alone.
                proc = subprocess.run([tailpack_path(), "deb", self.dist, deb, "--maintainer", MAINTAINER,
                                       *[str(o) for o in options]], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      preexec_fn=(lambda: os.umask(0o077)) if package == "hello" else None)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertIn(b"tailpack deb: packing ", proc.stdout)
                self.assertIn(f"tailpack deb: {deb} is ready ({package} {version}, amd64); install it with: sudo apt "
                              f"install {deb}\n".encode(), proc.stdout)
                self.assertEqual([p.name for p in self.dir.iterdir() if ".tailpack-" in p.name], [])

                fields = control_fields(deb)
                self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"], fields["Maintainer"]),
                                 (package, version, "amd64", MAINTAINER))
                depends = fields["Depends"].split(", ")
                self.assertTrue(any(d.startswith("libc6 ") for d in depends), depends)
                self.assertFalse([d for d in depends if "java" in d or "jdk" in d or "jre" in d], depends)
                self.assertEqual("fonts-dejavu-core" in depends, package == "hello")
                self.assertTrue(all(len(line) <= 80 for line in fields["Description"].splitlines()))

                entries = contents(deb)
                self.assertEqual({owner for _, owner in entries.values()}, {"root/root"})
                self.assertEqual({mode for path, (mode, _) in entries.items() if mode.startswith("d")},
                                 {"drwxr-xr-x"})
                self.assertEqual(entries[f"usr/bin/{package}"][0], "-rwxr-xr-x")
                self.assertEqual(entries[f"opt/{package}/launch/hello"][0], "-rwxr-xr-x")
                self.assertEqual(entries[f"opt/{package}/app/hello.jar"][0], "-rw-r--r--")
                self.assertNotIn(f"opt/{package}/start-command.txt", entries)
                changelog = "changelog.Debian.gz" if "-" in version else "changelog.gz"
                for path in (f"usr/share/applications/{package}.desktop", f"usr/share/man/man1/{package}.1.gz",
                             f"usr/share/doc/{package}/copyright", f"usr/share/doc/{package}/{changelog}",
                             f"usr/share/lintian/overrides/{package}"):
                    self.assertEqual(entries[path][0], "-rw-r--r--", path)
                tree = self.check_unpacked(deb, package, app_name, args)
                self.assertEqual((tree / f"usr/share/icons/hicolor/{icon_size}x{icon_size}/apps/{package}.png")
                                 .read_bytes(), icon)
                copyright_text = (tree / f"usr/share/doc/{package}/copyright").read_text()
                self.assertIn(f"/opt/{package}/{self.runtime}", copyright_text)
                if package == "hello":
                    self.assertIn("Copyright 2025-2026 Demo Works\n", copyright_text)
                    self.assertTrue(copyright_text.endswith(license_text))
                    self.assertIn(f"{package} ({version}) unstable; urgency=medium",
                                  gzip.decompress((tree / f"usr/share/doc/{package}/{changelog}").read_bytes())
                                  .decode())
                self.check_lintian(deb, package)


class CommandLineTool(Fixture, Distribution):
    """A package without a menu entry: the default for a distribution bundled with --console, and
    --no-menu-entry for any; with a menu entry, a tool may ask for a terminal."""

    @classmethod
    def setUpClass(cls):
        cls.tool_base = Path(tempfile.mkdtemp(prefix="launcher-deb-tool-"))
        cls.addClassCleanup(shutil.rmtree, cls.tool_base, True)
        cls.console = cls.tool_base / "tool-dist"
        proc = tailpack("bundle", LAUNCHER, cls.console, "--runtime", cls.dist / cls.runtime, "--runtime-version",
                        "17", "--main-class", "demo.Hello", "--jar", cls.base / "hello.jar", "--app-name", "Hello Tool",
                        "--app-version", "1.0", "--launcher-name", "hello", "--console")
        assert proc.returncode == 0, proc.stderr

    def test_no_menu_entry_no_icon_and_the_command_in_usr_bin(self):
        cases = [("a console distribution", self.console, []),
                 ("--no-menu-entry", self.dist, ["--no-menu-entry"])]
        for name, dist, options in cases:
            with self.subTest(name):
                deb = self.dir / f"{len(options)}.deb"
                proc = tailpack("deb", dist, deb, "--maintainer", MAINTAINER, "--package", "hello-tool", *options)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                entries = contents(deb)
                self.assertEqual([path for path in entries if "applications" in path or "icons" in path], [])
                self.assertEqual(entries["usr/bin/hello-tool"][0], "-rwxr-xr-x")
                self.assertNotIn("from the menu", control_fields(deb)["Description"])
                tree = self.dir / f"tree-{len(options)}"
                self.assertEqual(run("dpkg", "-x", deb, tree).returncode, 0)
                result = run_native(tree / "opt" / "hello-tool" / "start.sh", ["a", "b"], env=VM_SANITIZER_OPTIONS)
                self.assertEqual(result.code, 0, result)
                self.assertIn("args=a|b", result.lines)
                if not options:
                    # A tool's output is its own: the launcher's log goes nowhere.
                    self.assertEqual([line for line in result.stdout.decode().splitlines() if line.startswith("+")],
                                     [])
                    # lintian once: the two packages differ only in the log target file.
                    code, tags = lintian_tags(deb, "--fail-on", "error")
                    self.assertEqual(([tag for tag in tags if tag[0] == "E"], code), ([], 0))
                    self.assertLessEqual({tag for level, tag, _ in tags if level == "W"}, EXPECTED_WARNINGS, tags)

    def test_a_tools_menu_entry_may_run_it_in_a_terminal(self):
        deb = self.dir / "tool.deb"
        proc = tailpack("deb", self.console, deb, "--maintainer", MAINTAINER, "--package", "hello-tool",
                        "--menu-entry", "--terminal", "--icon", self.ico)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        tree = self.dir / "tree"
        self.assertEqual(run("dpkg", "-x", deb, tree).returncode, 0)
        desktop = tree / "usr" / "share" / "applications" / "hello-tool.desktop"
        proc = run("desktop-file-validate", desktop)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        self.assertIn("\nTerminal=true\n", desktop.read_text())

    def test_menu_options_without_a_menu_entry_are_refused(self):
        console = self.console
        cases = [
            (console, ["--icon", self.ico], "a command-line tool's distribution"),
            (console, ["--terminal"], "a command-line tool's distribution"),
            (self.dist, ["--no-menu-entry", "--icon", self.ico], "--no-menu-entry"),
            (self.dist, ["--no-menu-entry", "--menu-entry", "--icon", self.ico], None),
        ]
        for dist, options, why in cases:
            with self.subTest(options=options):
                out = self.dir / "out.deb"
                proc = tailpack("deb", dist, out, "--maintainer", MAINTAINER, *options)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                expected = (b"--menu-entry and --no-menu-entry exclude each other" if why is None else
                            f"--icon, --icon-png and --terminal are for a menu entry, and the package has none "
                            f"({why}); give --menu-entry for one".encode())
                self.assertIn(expected, proc.stderr)
                self.assertFalse(out.exists())


@unittest.skipUnless(tools_installed(), "Debian's maven and ant are not installed (scripts/setup installs them)")
class AntTool(Fixture):
    def test_ant_as_a_command_line_tool_without_a_menu_entry(self):
        # jlink keeps the links of Debian's legal files, which a package refuses (a matter of its own):
        # the linked runtime is copied, its links followed, into the tool's distribution.
        linked = ant_bundle(LAUNCHER, self.dir / "linked", find_jdk(), False, ["--jlink", "--quiet"])
        dist = ant_bundle(LAUNCHER, self.dir / "ant", linked / "rt-std-17-linked", False,
                          ["--launcher-name", "ant", "--app-name", "Ant", "--app-version", "1.10", "--console",
                           "--quiet"])
        deb = self.dir / "ant_1.10_amd64.deb"
        proc = tailpack("deb", dist, deb, "--maintainer", MAINTAINER, "--no-menu-entry")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        entries = contents(deb)
        self.assertEqual([path for path in entries if path.endswith(".desktop") or "icons" in path], [])
        self.assertEqual(entries["usr/bin/ant"][0], "-rwxr-xr-x")
        code, tags = lintian_tags(deb, "--fail-on", "error")
        self.assertEqual(([tag for tag in tags if tag[0] == "E"], code), ([], 0))
        self.assertLessEqual({tag for level, tag, _ in tags if level == "W"}, EXPECTED_WARNINGS, tags)
        # Unpacked, the command runs Ant, whose -version is all it prints.
        tree = self.dir / "tree"
        self.assertEqual(run("dpkg", "-x", deb, tree).returncode, 0)
        result = run_native(tree / "opt" / "ant" / "start.sh", ["-version"], env=VM_SANITIZER_OPTIONS)
        self.assertEqual(result.code, 0, result)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(len(lines), 1, result)
        self.assertTrue(lines[0].startswith(ANT_VERSION_LINE), result)


class Icons(Fixture, Distribution):
    def test_an_ico_of_bitmaps_only_gives_its_largest_bitmap_as_png(self):
        """What ImageMagick and icotool write by default: the menu's icon is the largest bitmap made a PNG."""
        ico = self.write("bitmaps.ico", ico_file(BITMAP_ICO))
        deb = self.dir / "bitmaps.deb"
        proc = tailpack("deb", self.dist, deb, "--maintainer", MAINTAINER, "--icon", ico, "--compressor", "gzip")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        tree = self.dir / "tree"
        self.assertEqual(run("dpkg", "-x", deb, tree).returncode, 0)
        png = tree / "usr/share/icons/hicolor/32x32/apps/hello-demo.png"
        width, height, pixels = png_pixels(png.read_bytes())
        self.assertEqual((width, height), (32, 32))
        self.assertEqual(pixels, bitmap_pixels())


class Associations(Fixture, Distribution):
    def test_file_associations_give_mime_types_and_the_entry_opens_the_file(self):
        """--file-association as for the Windows installer: a MIME type of the package's own, which the
        shared MIME database reads from usr/share/mime/packages, named in the menu entry, whose Exec line
        passes the file on."""
        deb = self.dir / "assoc.deb"
        proc = tailpack("deb", self.dist, deb, "--maintainer", MAINTAINER, "--icon", self.ico, "--compressor", "gzip",
                        "--file-association", "tpdemo=Demo Document", "--file-association", ".TPDX")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        tree = self.dir / "tree"
        self.assertEqual(run("dpkg", "-x", deb, tree).returncode, 0)
        desktop = tree / "usr/share/applications/hello-demo.desktop"
        proc = run("desktop-file-validate", desktop)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        entry = dict(line.split("=", 1) for line in desktop.read_text().splitlines()[1:])
        self.assertEqual(entry["MimeType"], "application/x-hello-demo-tpdemo;application/x-hello-demo-tpdx;")
        self.assertEqual(entry["Exec"], "hello-demo %f")
        # The database as update-mime-database builds it from the package's file (as its dpkg trigger does).
        database = self.dir / "mime"
        (database / "packages").mkdir(parents=True)
        shutil.copy(tree / "usr/share/mime/packages/hello-demo.xml", database / "packages")
        proc = run("update-mime-database", database)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        globs = (database / "globs2").read_text().splitlines()
        self.assertIn("50:application/x-hello-demo-tpdemo:*.tpdemo", globs)
        self.assertIn("50:application/x-hello-demo-tpdx:*.tpdx", globs)
        comments = (database / "application/x-hello-demo-tpdx.xml").read_text()
        self.assertIn("<comment>Hello Demo file (.TPDX)</comment>", comments)
        self.check_lintian_clean(deb)
        if bind_mount_works():
            # Opened as a desktop opens it: the entry's Exec line with the file for %f.
            document = self.write("my file.tpdemo", b"demo")
            # The command is the package's own /usr/bin one, taken from the unpacked tree.
            program, *words = entry["Exec"].split(" ")
            command = [tree / "usr/bin" / program] + [str(document) if word == "%f" else word for word in words]
            proc = run("unshare", "--mount", "--map-root-user", "sh", "-c", 'mount --bind "$1" /opt && shift && '
                       'exec "$@"', "sh", tree / "opt", *command, env={**os.environ, **VM_SANITIZER_OPTIONS})
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertIn(f"args={document}".encode(), proc.stdout)

    def check_lintian_clean(self, deb):
        code, tags = lintian_tags(deb, "--fail-on", "error")
        self.assertEqual((code, [tag for tag in tags if tag[0] == "E"]), (0, []))
        self.assertLessEqual({tag for level, tag, _ in tags if level == "W"}, EXPECTED_WARNINGS, tags)


class Refusals(Fixture, Distribution):
    def deb(self, out, *extra, dist=None):
        return tailpack("deb", dist or self.dist, out, *extra)

    def test_refusals_leave_nothing(self):
        # An .ico whose largest image is a bitmap of 16 bits a pixel, which nothing converts.
        sixteen_bits = bytearray(ico_file([(16, 32), (32, 8)]))
        second_image = struct.unpack_from("<I", sixteen_bits, 6 + 16 + 12)[0]
        struct.pack_into("<H", sixteen_bits, second_image + 14, 16)
        sixteen_bits = self.write("sixteen.ico", bytes(sixteen_bits))
        wide = self.write("wide.png", b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x40\x00\x00\x00\x20")
        windows = self.mkdir("windows-dist")
        (windows / "start-command.txt").write_text(
            (self.dist / "start-command.txt").read_text().replace("system linux", "system windows"))
        linked = self.mkdir("linked-dist")
        for entry in self.dist.iterdir():
            (linked / entry.name).symlink_to(entry)
        icon = ["--icon", self.ico]
        who = ["--maintainer", MAINTAINER]
        cases = [
            # (arguments after OUT, the DIST, exit code, the message's start)
            (icon, None, 2, 'give --vendor "NAME <ADDRESS>"\n'),
            # Every missing value in one refusal.
            (icon + ["--app-name=", "--app-version="], None, 2, "give --app-name (the launcher's tail names no "
             "application), --app-version (the launcher's tail names no version), --vendor \"NAME <ADDRESS>\"\n"),
            # --vendor stands for --maintainer.
            (icon + ["--vendor", "Demo Works"], None, 2, 'the maintainer "Demo Works" is not of the form'),
            (icon + ["--maintainer", "Demo Works"], None, 2, 'the maintainer "Demo Works" is not of the form'),
            (icon + who + ["--app-version", "v1.0"], None, 2, 'the version "v1.0" is not a package version'),
            (icon + who + ["--app-version", "1.0-"], None, 2, 'the version "1.0-" is not a package version'),
            (icon + who + ["--package", "Hello_Demo"], None, 2, 'the package name "Hello_Demo" is not a package name'),
            (icon + who + ["--package", "bin"], None, 2, "the launcher's path /opt/bin/launch/hello would hold a bin"),
            (icon + who + ["--summary", "x" * 81], None, 2, "the summary is longer than 80 characters"),
            (icon + who + ["--summary", "a\tb"], None, 2, "the summary holds a control character"),
            *[(icon + who + ["--description", f"line one{c}Package: evil"], None, 2,
               f"the description holds the control character U+{ord(c):04X}")
              for c in "\r\v\f\x1b\x07\x7f"],
            (icon + who + ["--file-association", "a.b"], None, 2, 'the file extension "a.b" is not 1 to 32'),
            (icon + who + ["--file-association", "doc", "--file-association", ".DOC=x"], None, 2,
             'the file extension "DOC" is given twice'),
            (icon + who + ["--architecture", "x86_64"], None, 2, 'the architecture "x86_64" is not a Debian'),
            (icon + who + ["--compressor", "lzma"], None, 2, "--compressor must be xz, gzip or zstd"),
            (who, None, 2, "give the menu entry's icon with either --icon"),
            (icon + who + ["--icon-png", wide], None, 2, "give the menu entry's icon with either --icon"),
            (who + ["--icon", sixteen_bits], None, 1, f"{sixteen_bits}: its largest image cannot be made a PNG: "
             "the bitmap has 16 bits a pixel"),
            (who + ["--icon-png", wide], None, 1, "the icon is not square"),
            (who + ["--icon-png", self.ico], None, 1, "the icon is not a PNG image"),
            (icon + who, windows, 1, f"{windows} is a distribution for Windows, not for Linux"),
            (icon + who, self.dir / "none", 1, f"{self.dir / 'none'} is not a folder"),
            (icon + who, linked, 1, ""),
            (icon + who + ["--dpkg-deb", "false"], None, 1, "false failed with exit code 1"),
            (icon + who + ["--dpkg-deb", self.dir / "no-dpkg-deb"], None, 1, ""),
        ]
        for extra, dist, code, message in cases:
            with self.subTest(args=extra, dist=dist):
                out = self.dir / "out.deb"
                proc = self.deb(out, *extra, dist=dist)
                self.assertEqual(proc.returncode, code, proc.stderr)
                self.assertTrue(proc.stderr.startswith(b"tailpack deb: " + message.encode()), proc.stderr)
                if dist == linked:
                    self.assertIn(b" is a link; bundle copies what links lead to", proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assertFalse(out.exists())
                self.assertEqual([p.name for p in self.dir.iterdir() if ".tailpack-" in p.name], [])

    def test_out_must_end_in_deb(self):
        proc = self.deb(self.dir / "out.pkg", "--maintainer", MAINTAINER, "--icon", self.ico)
        self.assertEqual((proc.returncode, proc.stderr), (2, b"tailpack deb: OUT must be a file name ending in .deb\n"))

    def test_a_failed_build_leaves_the_old_package(self):
        out = self.write("hello.deb", b"the package of yesterday")
        proc = self.deb(out, "--maintainer", MAINTAINER, "--icon", self.ico, "--dpkg-deb", "false")
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertEqual(out.read_bytes(), b"the package of yesterday")
        proc = self.deb(out, "--maintainer", MAINTAINER, "--icon", self.ico, "--compressor", "gzip")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(control_fields(out)["Package"], "hello-demo")

    def test_an_interruption_leaves_nothing(self):
        check_interruption(self, "deb", ".deb")


if __name__ == "__main__":
    unittest.main()
