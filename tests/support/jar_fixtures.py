"""Small jars made without a JDK, for the tool's checks of the class path: the
entries a jar lists are all the tool reads of it."""

import io
import struct
import zipfile
import zlib


def class_bytes(name: str) -> bytes:
    """A valid class file for the class `name` (slash form): public, a subclass
    of Object, with no members, so that jdeps reads it as Java reads it."""
    def utf8(text):
        return b"\x01" + struct.pack(">H", len(text)) + text.encode()
    pool = utf8(name) + b"\x07\x00\x01" + utf8("java/lang/Object") + b"\x07\x00\x03"
    return (b"\xca\xfe\xba\xbe" + struct.pack(">HHH", 0, 52, 5) + pool +
            struct.pack(">HHHHHHH", 0x21, 2, 4, 0, 0, 0, 0))


def jar_bytes(classes=("demo/Main",), main_class=None, compression=zipfile.ZIP_DEFLATED, extra=()):
    """A jar holding class files for `classes` (slash form), a manifest
    naming `main_class` when given, and the (name, bytes) pairs of `extra`."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", compression) as jar:
        manifest = "Manifest-Version: 1.0\r\nCreated-By: the tests\r\n"
        if main_class is not None:
            manifest += f"Main-Class: {main_class}\r\n"
        jar.writestr("META-INF/MANIFEST.MF", manifest + "\r\n")
        for name in classes:
            jar.writestr(name + ".class", class_bytes(name))
        for name, content in extra:
            jar.writestr(name, content)
    return data.getvalue()


def repeated_entry_jar(name: str, data: bytes, count: int) -> bytes:
    """A jar of one deflated entry, `data`, whose central directory lists it
    `count` times under `name`, each pointing at the one local header: no
    writer makes it, and a reader that reads each listed entry inflates the
    same bytes `count` times."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = compressor.compress(data) + compressor.flush()
    crc = zlib.crc32(data)
    encoded = name.encode()
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(packed), len(data), len(encoded), 0)
    body = local + encoded + packed
    central = b"".join(
        struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(packed), len(data), len(encoded),
                    0, 0, 0, 0, 0, 0) + encoded for _ in range(count))
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(body), 0)
    return body + central + end
