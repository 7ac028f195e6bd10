"""tailpack rpm against a Linux distribution of the host launcher: the
package's tags, dependencies and files as rpm reads them, rpmlint, the
package installed into a scratch root and its command run from there,
upgraded and removed; a build at SOURCE_DATE_EPOCH made twice alike; the
user's home and rpm macros left alone, and OUT's path one rpmbuild can
build in; and the refusals, which leave neither OUT nor a temporary behind.
Skipped only where rpmbuild is not installed."""

import os
import re
import shutil
import subprocess
import unittest

from harness import VM_SANITIZER_OPTIONS, Fixture, host_build, run_native
from icons import ico_file
from linux_package_cases import BITMAP_ICO, MAINTAINER, Distribution, bitmap_pixels, check_interruption, \
    make_distribution, png_pixels, remove_distribution
from tailpack_tool import tailpack

# The warnings a bundled application's package gets, each for a reason the package cannot change:
# the launcher and the runtime are not stripped (strip would cut off the launcher's tail); jars are
# not indexed and the runtime's legal files repeat one another as the JDK ships them; rpmlint knows
# no license list here; it looks for manual pages compressed as its own distribution does (bz2), and
# so misses the gzip one; and the package was given no --homepage.
EXPECTED_WARNINGS = {"unstripped-binary-or-object", "jar-not-indexed", "files-duplicate", "invalid-license",
                     "no-manual-page-for-binary", "manpage-not-compressed", "no-url-tag"}


def run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                          **kwargs)


def query(package, *options):
    """What rpm -qp says of the package file, one line a list entry."""
    proc = run("rpm", "-qp", *options, package)
    assert proc.returncode == 0, proc.stderr
    return proc.stdout.decode()


def tags(package, *names):
    return tuple(query(package, "--qf", "\\n".join(f"%{{{name}}}" for name in names)).split("\n"))


def rpmlint(package, filters):
    """rpmlint's exit code and (level, tag, rest) for each line it reports. The filters cover what
    bundled runtimes show, not each of them all of it."""
    proc = run("rpmlint", "--ignore-unused-rpmlintrc", "-r", filters, package)
    found = []
    for line in proc.stdout.decode().splitlines():
        _, _, rest = line.partition(": ")
        level, _, rest = rest.partition(": ")
        if level in ("E", "W", "I"):
            tag, _, context = rest.partition(" ")
            found.append((level, tag, context))
    return proc.returncode, found


class ScratchRoot:
    """A root for rpm to install into, with its database inside it (rpm puts --dbpath under --root)."""

    def __init__(self, folder):
        self.root = folder
        folder.mkdir()

    def rpm(self, *args):
        return run("rpm", "--root", self.root, "--dbpath", "/var/lib/rpm", *args)

    def installed(self):
        proc = self.rpm("-qa", "--qf", "%{nevra}\\n")
        assert proc.returncode == 0, proc.stderr
        return proc.stdout.decode().split()

    def entries(self):
        """Every path under the root but the database's."""
        return sorted(str(p.relative_to(self.root)) for p in self.root.rglob("*")
                      if not str(p.relative_to(self.root)).startswith("var/lib/rpm"))


def setUpModule():
    if shutil.which("rpmbuild") is None:
        raise unittest.SkipTest("rpmbuild is not installed (scripts/setup installs rpm)")
    make_distribution("launcher-rpm-")


def tearDownModule():
    remove_distribution()


class Package(Fixture, Distribution):
    def build(self, out, *options, version="1.0"):
        proc = tailpack("rpm", self.dist, out, "--maintainer", MAINTAINER, "--app-version", version, *options)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual([p.name for p in self.dir.iterdir() if ".tailpack-" in p.name], [])
        return proc

    def test_the_package_installs_runs_upgrades_and_goes(self):
        license_text = "Use it as you like.\n"
        self.write("LICENSE", license_text.encode())
        filters = self.dir / "hello.rpmlintrc"
        first = self.dir / "hello-demo-1.0-1.x86_64.rpm"
        # Values that would be macros and a line that would be a section come out as they are.
        description = "Hello prints 100% of its arguments.\n\n%files is not a section, %{name} no macro."
        proc = self.build(first, "--icon", self.ico, "--rpmlintrc", filters, "--file-association",
                          "tpdemo=Demo Document", "--license-file", self.dir / "LICENSE", "--summary",
                          "Greets %{name} at %(date)", "--description", description, "--license", "MIT")
        self.assertIn(b"tailpack rpm: packing ", proc.stdout)
        self.assertIn(f"tailpack rpm: {first} is ready (hello-demo 1.0, x86_64); install it with: sudo dnf install "
                      f"{first}\n".encode(), proc.stdout)
        self.assertEqual(tags(first, "name", "version", "release", "arch", "summary", "packager", "license"),
                         ("hello-demo", "1.0", "1", "x86_64", "Greets %{name} at %(date)", MAINTAINER, "MIT"))
        self.assertEqual(query(first, "--qf", "%{description}"),
                         "Hello prints 100% of its arguments.\n\n %files is not a section, %{name} no macro.")

        # The system's libraries, none of the runtime's own, and no Java.
        requires = query(first, "--requires").split("\n")
        self.assertIn("libc.so.6()(64bit)", requires)
        self.assertIn("libz.so.1()(64bit)", requires)
        bundled = {p.name.split(".so")[0] for p in self.dist.rglob("*.so*")}
        self.assertIn("libjvm", bundled)
        self.assertEqual([r for r in requires if r.split(".so")[0] in bundled or "java" in r.lower()], [])
        provides = query(first, "--provides").split("\n")
        self.assertEqual([p for p in provides if ".so" in p], [])
        self.assertIn("hello-demo = 1.0-1", provides)
        self.assertIn("mimehandler(application/x-hello-demo-tpdemo)", provides)

        listed = set(query(first, "-l").split())
        folder = "/opt/hello-demo"
        shipped = {f"{folder}/{p.relative_to(self.dist)}" for p in self.dist.rglob("*")} - {
            f"{folder}/start-command.txt"}
        self.assertEqual({p for p in listed if p.startswith(folder + "/")}, shipped)
        self.assertEqual({p for p in listed if not p.startswith(folder + "/")},
                         {folder, "/usr/bin/hello-demo", "/usr/share/applications/hello-demo.desktop",
                          "/usr/share/icons/hicolor/256x256/apps/hello-demo.png",
                          "/usr/share/mime/packages/hello-demo.xml", "/usr/share/man/man1/hello-demo.1.gz",
                          "/usr/share/licenses/hello-demo", "/usr/share/licenses/hello-demo/copyright"})

        code, found = rpmlint(first, filters)
        self.assertEqual([f for f in found if f[0] == "E"], [], found)
        self.assertEqual(code, 0, found)
        # The values that look like macros, on purpose, are shown as what they are.
        self.assertIn(("W", "unexpanded-macro", "Summary(C) %{name}"), found)
        expected = EXPECTED_WARNINGS | {"unexpanded-macro"}
        # The sanitizers' runtime in a sanitizer build's launcher intercepts gethostbyname.
        if "LAUNCHER_SANITIZE:BOOL=ON" in (host_build() / "CMakeCache.txt").read_text():
            expected |= {"binary-or-shlib-calls-gethostbyname"}
        self.assertLessEqual({tag for level, tag, _ in found if level == "W"}, expected, found)
        # Without the filters, the errors are those they name, and no other.
        _, unfiltered = rpmlint(first, self.write("none.rpmlintrc", b""))
        errors = {tag for level, tag, _ in unfiltered if level == "E"}
        self.assertLessEqual({"dir-or-file-in-opt", "binary-or-shlib-defines-rpath", "no-signature"}, errors)
        named = set(re.findall(r'addFilter\(r"(?:[^"]*: E: )?([a-z-]+)', filters.read_text()))
        self.assertLessEqual(errors, named, unfiltered)

        scratch = ScratchRoot(self.dir / "root")
        proc = scratch.rpm("-i", "--nodeps", first)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(scratch.installed(), ["hello-demo-1.0-1.x86_64"])
        root = scratch.root
        # The launcher as the distribution has it, its tail and all; modes as a system's files have them.
        launcher = root / "opt/hello-demo/launch/hello"
        self.assertEqual(launcher.read_bytes(), (self.dist / "launch/hello").read_bytes())
        self.assertEqual(oct(launcher.stat().st_mode & 0o7777), "0o755")
        self.assertEqual(oct((root / "opt/hello-demo/app/hello.jar").stat().st_mode & 0o7777), "0o644")
        self.assertEqual(os.readlink(root / "usr/bin/hello-demo"), "../../opt/hello-demo/launch/hello")
        desktop = root / "usr/share/applications/hello-demo.desktop"
        proc = run("desktop-file-validate", desktop)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        entry = dict(line.split("=", 1) for line in desktop.read_text().splitlines()[1:])
        self.assertEqual((entry["Exec"], entry["Icon"], entry["StartupWMClass"], entry["MimeType"]),
                         ("hello-demo %f", "hello-demo", "demo-Hello", "application/x-hello-demo-tpdemo;"))
        copyright_text = (root / "usr/share/licenses/hello-demo/copyright").read_text()
        self.assertIn(f"/opt/hello-demo/{self.runtime}", copyright_text)
        self.assertTrue(copyright_text.endswith(license_text))
        self.check_command(root, ["one", "two words", "$x"])

        # 1.1, without the file type: one package in the database, its files, and the 1.0 ones it lacks gone.
        second = self.dir / "hello-demo-1.1-1.x86_64.rpm"
        self.build(second, "--icon", self.ico, version="1.1")
        proc = scratch.rpm("-U", "--nodeps", second)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(scratch.installed(), ["hello-demo-1.1-1.x86_64"])
        self.assertFalse((root / "usr/share/mime/packages/hello-demo.xml").exists())
        self.assertIn("Hello Demo 1.1, packaged by", (root / "usr/share/licenses/hello-demo/copyright").read_text())
        self.check_command(root, ["again"])

        proc = scratch.rpm("-e", "--nodeps", "hello-demo")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(scratch.installed(), [])
        left = scratch.entries()
        self.assertEqual([p for p in left if "hello" in p], [], left)
        self.assertEqual([p for p in left if not (root / p).is_dir()], [], left)

    def check_command(self, root, args):
        """The command in the root's /usr/bin, which the launcher follows to its folder under the root's /opt."""
        state = self.dir / "state"
        result = run_native(root / "usr/bin/hello-demo", args, cwd=self.dir,
                            env={**VM_SANITIZER_OPTIONS, "XDG_STATE_HOME": str(state)})
        self.assertEqual(result.code, 0, result)
        self.assertIn("args=" + "|".join(args), result.lines)
        self.assertIn(f"home={root}/opt/hello-demo/{self.runtime}", result.lines)

    def test_rpmlint_finds_no_error_in_a_name_that_ends_like_a_language(self):
        """rpmlint takes a name ending in one of the thousands of language codes it knows (-app, -gui,
        -pro, -de) for a language pack's, which must require locales-CODE."""
        out = self.dir / "hello-app-1.0-1.x86_64.rpm"
        filters = self.dir / "hello-app.rpmlintrc"
        self.build(out, "--package", "hello-app", "--no-menu-entry", "--rpmlintrc", filters, "--homepage",
                   "https://demo.example/hello")
        code, found = rpmlint(out, filters)
        self.assertEqual([f for f in found if f[0] == "E"], [], found)
        self.assertEqual(code, 0, found)

    def test_a_build_at_source_date_epoch_is_reproducible(self):
        """As the Debian package is: the same bytes from the same distribution, whenever and wherever."""
        epoch = "1700000000"
        env = {**os.environ, "SOURCE_DATE_EPOCH": epoch}
        packages = []
        for name in ["one", "two"]:
            out = self.mkdir(name) / "hello.rpm"
            proc = tailpack("rpm", self.dist, out, "--maintainer", MAINTAINER, "--icon", self.ico, env=env)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            packages.append(out)
        self.assertEqual(tags(packages[0], "buildtime", "buildhost"), (epoch, "reproducible"))
        times = {line.split(" ")[2] for line in query(packages[0], "--dump").splitlines()}
        self.assertEqual(times, {epoch})
        self.assertEqual(packages[0].read_bytes(), packages[1].read_bytes())

    def test_epoch_and_release_and_the_order_rpm_gives_versions(self):
        """The version as rpm's Epoch, Version and Release; a pre-release with ~ upgrades to the release."""
        cases = [("1.0~rc1", ("(none)", "1.0~rc1", "1")), ("1.0", ("(none)", "1.0", "1")),
                 ("1:0.9-2", ("1", "0.9", "2"))]
        scratch = ScratchRoot(self.dir / "root")
        for version, expected in cases:
            with self.subTest(version=version):
                out = self.dir / f"{version}.rpm"
                self.build(out, "--no-menu-entry", "--package", "hello", version=version)
                self.assertEqual(tags(out, "epoch", "version", "release"), expected)
                # Each upgrades the one before it, as rpm orders versions.
                proc = scratch.rpm("-U", "--nodeps", out)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual(len(scratch.installed()), 1)
        proc = scratch.rpm("-U", "--nodeps", self.dir / "1.0.rpm")
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn(b"newer", proc.stderr)


class CommandLineTool(Fixture, Distribution):
    def test_no_menu_entry_and_a_bitmap_icon(self):
        """--no-menu-entry: the command alone; and a menu entry's icon made of an .ico of bitmaps only."""
        tool = self.dir / "tool.rpm"
        proc = tailpack("rpm", self.dist, tool, "--maintainer", MAINTAINER, "--no-menu-entry", "--package", "hello")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        listed = query(tool, "-l").split()
        self.assertEqual([p for p in listed if "applications" in p or "icons" in p], [])
        self.assertIn("/usr/bin/hello", listed)
        self.assertNotIn("from the menu", query(tool, "--qf", "%{description}"))

        ico = self.write("bitmaps.ico", ico_file(BITMAP_ICO))
        bitmaps = self.dir / "bitmaps.rpm"
        proc = tailpack("rpm", self.dist, bitmaps, "--maintainer", MAINTAINER, "--icon", ico)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        scratch = ScratchRoot(self.dir / "root")
        proc = scratch.rpm("-i", "--nodeps", bitmaps)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        png = scratch.root / "usr/share/icons/hicolor/32x32/apps/hello-demo.png"
        self.assertEqual(png_pixels(png.read_bytes()), (32, 32, bitmap_pixels()))


class Surroundings(Fixture, Distribution):
    """What lies around the build: the user's home, with rpm's own files in it, and OUT's folder."""

    def test_the_users_rpm_macros_and_home_are_left_alone(self):
        home = self.mkdir("home")
        # Macros a user's own builds may want, and which would make this package another or broken:
        # no library dependencies, a vendor of theirs, a build root outside the build's folder.
        macros = (f"%_use_internal_dependency_generator 0\n%__find_requires /bin/true\n%vendor Their Own\n"
                  f"%_buildrootdir {self.dir}/elsewhere\n")
        (home / ".rpmmacros").write_text(macros)
        out = self.dir / "hello.rpm"
        proc = tailpack("rpm", self.dist, out, "--maintainer", MAINTAINER, "--icon", self.ico,
                        env={**os.environ, "HOME": str(home)})
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("libc.so.6()(64bit)", query(out, "--requires").split("\n"))
        self.assertEqual(tags(out, "vendor"), ("(none)",))
        # Nothing written in the home (Debian's rpm keeps its database in ~/.rpmdb), nor beside OUT.
        self.assertEqual([str(p.relative_to(home)) for p in home.rglob("*")], [".rpmmacros"])
        self.assertEqual((home / ".rpmmacros").read_text(), macros)
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["hello.rpm", "home"])

    def test_outs_path_is_one_rpmbuild_can_build_in_or_refused(self):
        """The package is built beside OUT, in a folder whose path rpmbuild writes into its scripts."""
        for name in ["ünï-1.0_x+y,z@w=v:u~"]:
            with self.subTest(folder=name):
                out = self.mkdir(name) / "hello.rpm"
                proc = tailpack("rpm", self.dist, out, "--maintainer", MAINTAINER, "--no-menu-entry")
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual(tags(out, "name"), ("hello-demo",))
                self.assertEqual([p.name for p in out.parent.iterdir()], ["hello.rpm"])
        # rpm writes the build root into shell commands unquoted (its %clean would remove "/.../My" for
        # "/.../My Packages/...") and expands macros in the recipe's path.
        for name in ["My Packages", 'a "quote"', "it's", "a$dollar", "a`tick`", "a\\backslash", "100%(echo x)",
                     "(1)&#2;*?"]:
            with self.subTest(folder=name):
                out = self.mkdir(name) / "hello.rpm"
                proc = tailpack("rpm", self.dist, out, "--maintainer", MAINTAINER, "--no-menu-entry")
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertTrue(proc.stderr.startswith(b"tailpack rpm: OUT's path "), proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assertEqual(list(out.parent.iterdir()), [])


class Refusals(Fixture, Distribution):
    def rpm(self, out, *extra):
        return tailpack("rpm", self.dist, out, *extra)

    def failing_rpmbuild(self):
        """An rpmbuild that runs, and fails once the package's tree is laid out, leaving a file in the
        home it is given."""
        script = self.write("failing-rpmbuild", b'#!/bin/sh\n[ "$1" = --version ] && exit 0\ntouch "$HOME/made"\n'
                                                b'echo "error: no room" >&2\nexit 1\n')
        script.chmod(0o755)
        return script

    def test_refusals_leave_nothing(self):
        icon = ["--icon", self.ico]
        who = ["--maintainer", MAINTAINER]
        cases = [
            # (arguments after OUT, exit code, the message's start)
            (icon, 2, 'give --vendor "NAME <ADDRESS>"\n'),
            (icon + who + ["--app-version", "1.0-beta-2"], 2,
             'the version "1.0-beta-2" holds a "-" in "1.0-beta", before its revision, which an RPM\'s Version '
             'cannot hold; give --app-version without it\n'),
            (icon + who + ["--app-version", "v1"], 2, 'the version "v1" is not a package version'),
            (icon + who + ["--description", "fine\n\n# a comment to rpm"], 2,
             'a paragraph of the description begins with "#", which rpm would drop as a comment\n'),
            (icon + who + ["--summary", "a\nRequires: evil"], 2, "the summary holds a control character\n"),
            (icon + who + ["--description", "a\rRequires: evil"], 2, "the description holds the control character "
             "U+000D"),
            (icon + who + ["--license", "MIT\n%post"], 2, "the license holds a control character\n"),
            (icon + who + ["--requires", "x\ny"], 2, "the --requires value holds a control character\n"),
            (icon + who + ["--architecture", "x86-64"], 2, 'the architecture "x86-64" is not an RPM architecture\n'),
            (icon + who + ["--package", "Hello"], 2, 'the package name "Hello" is not a package name'),
            (who, 2, "give the menu entry's icon with either --icon"),
            (icon + who + ["--rpmbuild", "false"], 1, "false failed with exit code 1"),
            (icon + who + ["--rpmbuild", self.failing_rpmbuild()], 1,
             f"{self.dir}/failing-rpmbuild failed with exit code 1: error: no room\n"),
            (icon + who + ["--rpmbuild", self.dir / "no-rpmbuild"], 1, ""),
        ]
        for extra, code, message in cases:
            with self.subTest(args=extra):
                out = self.dir / "out.rpm"
                proc = self.rpm(out, *extra)
                self.assertEqual(proc.returncode, code, proc.stderr)
                self.assertTrue(proc.stderr.startswith(b"tailpack rpm: " + message.encode()), proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
                self.assertFalse(out.exists())
                self.assertEqual([p.name for p in self.dir.iterdir() if ".tailpack-" in p.name], [])

    def test_out_must_end_in_rpm(self):
        proc = self.rpm(self.dir / "out.deb", "--maintainer", MAINTAINER, "--icon", self.ico)
        self.assertEqual((proc.returncode, proc.stderr), (2, b"tailpack rpm: OUT must be a file name ending in .rpm\n"))

    def test_a_failed_build_leaves_the_old_package(self):
        out = self.write("hello.rpm", b"the package of yesterday")
        proc = self.rpm(out, "--maintainer", MAINTAINER, "--icon", self.ico, "--rpmbuild", self.failing_rpmbuild())
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertEqual(out.read_bytes(), b"the package of yesterday")

    def test_an_interruption_leaves_nothing(self):
        check_interruption(self, "rpm", ".rpm")


if __name__ == "__main__":
    unittest.main()
