"""What the tests of the Linux packages (deb_host_test, rpm_host_test) share:
the distribution every case packs, the maintainer, and the pixels of an .ico
of bitmaps made a PNG."""

import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib
from pathlib import Path

from harness import find_jdk, host_build
from icons import ico_file
from tailpack_tool import tailpack, tailpack_path

LAUNCHER = host_build() / "launcher"
MAINTAINER = "Demo Works <packages@demo.example>"


class Distribution:
    """The distribution every case packs: the host launcher, a runtime linked of java.base and
    java.logging (small, quick for the linters, and with the legal/java.logging/ files that jlink
    makes links) and a jar, bundled once for the module."""
    base = dist = runtime = ico = None


def make_distribution(prefix):
    """Bundles the distribution into a new temporary folder (setUpModule)."""
    base = Distribution.base = Path(tempfile.mkdtemp(prefix=prefix))
    jdk = find_jdk()
    source = base / "src" / "demo" / "Hello.java"
    source.parent.mkdir(parents=True)
    source.write_text("""package demo;
public class Hello {
    public static void main(String[] args) {
        System.out.println("args=" + String.join("|", args));
        System.out.println("home=" + System.getProperty("java.home"));
    }
}
""")
    subprocess.run([jdk / "bin" / "javac", "-d", base / "classes", source], check=True)
    subprocess.run([jdk / "bin" / "jar", "cf", base / "hello.jar", "-C", base / "classes", "demo"], check=True)
    Distribution.dist = base / "dist"
    proc = tailpack("bundle", LAUNCHER, Distribution.dist, "--runtime", jdk, "--jlink", "--add-modules",
                    "java.base,java.logging", "--main-class", "demo.Hello", "--jar", base / "hello.jar",
                    "--jvm-option", "-Xmx64m", "--app-name", "Hello Demo", "--app-version", "1.0", "--launcher-name",
                    "hello")
    assert proc.returncode == 0, proc.stderr
    Distribution.runtime = next(p.name for p in Distribution.dist.iterdir() if p.name.startswith("rt-"))
    Distribution.ico = base / "app.ico"
    Distribution.ico.write_bytes(ico_file())


def remove_distribution():
    """tearDownModule."""
    shutil.rmtree(Distribution.base, True)


def png_pixels(png):
    """(width, height, RGBA bytes) of an 8-bit RGBA PNG without filters, its chunks' CRCs checked."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n", png[:8]
    at, idat, header = 8, b"", None
    while at < len(png):
        length, = struct.unpack_from(">I", png, at)
        kind, body = png[at + 4:at + 8], png[at + 8:at + 8 + length]
        assert struct.unpack_from(">I", png, at + 8 + length)[0] == zlib.crc32(kind + body), kind
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, *_ = header
    assert (depth, colour) == (8, 6), header
    raw = zlib.decompress(idat)
    rows = [raw[y * (4 * width + 1):(y + 1) * (4 * width + 1)] for y in range(height)]
    assert all(row[0] == 0 for row in rows)
    return width, height, b"".join(row[1:] for row in rows)


# An .ico of bitmaps only, as ImageMagick and icotool write by default: a 16x16 and a 32x32 8-bit one.
BITMAP_ICO = [(16, 32), (32, 8)]


def bitmap_pixels():
    """The RGBA pixels the 32x32 bitmap of BITMAP_ICO makes: each pixel's palette colour, opaque where
    its mask is clear."""
    expected = b""
    for y in range(32):
        for x in range(32):
            i = (x + 3 * y + 32) % 256
            expected += bytes(((i * 53) % 256, (i * 91) % 256, (i * 37) % 256, 255))
    return expected


def check_interruption(test, command, extension):
    """Runs `tailpack COMMAND DIST hello.EXTENSION` in the test's folder, ends it by SIGTERM once the
    package's tree is being filled (the package half made), and checks that nothing is left."""
    out = test.dir / f"hello{extension}"
    proc = subprocess.Popen([tailpack_path(), command, test.dist, out, "--maintainer", MAINTAINER, "--icon", test.ico],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 60
    while not list(test.dir.glob(f"{out.name}.tailpack-*/root/opt")):
        if proc.poll() is not None or time.monotonic() > deadline:
            test.fail(f"the package was done before the signal: {proc.communicate()}")
        time.sleep(0.005)
    proc.send_signal(signal.SIGTERM)
    proc.communicate(timeout=120)
    test.assertEqual(proc.returncode, -signal.SIGTERM)
    test.assertEqual(list(test.dir.iterdir()), [])
