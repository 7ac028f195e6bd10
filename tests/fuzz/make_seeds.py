#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (corpus/<target>/) from the format's
example cases, and their dictionaries (dict/<target>.dict): the marker, the
PE and .ico constants and the text that the readers look for, which a
mutation seldom finds byte by byte. Run it again after changing a case or a
token; the files are committed."""

import shutil
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
from harness import MARKER, tail_bytes  # noqa: E402
from jar_fixtures import jar_bytes  # noqa: E402

IMAGE = b"MZ\x90\x00\x03\x00\x00\x00image bytes\x1d\x43 and more\x00" * 4

FULL_TAIL = ["Demo App", "", "", "", "700", "A" * 1100, "1", "temp_user", "/S", "0"]
FURTHER = ["D", "1", "/REPAIR", "/REINSTALL"]


def tails():
    yield "no-tail", IMAGE
    yield "marker-alone", IMAGE + MARKER
    yield "full-tail", IMAGE + tail_bytes(FULL_TAIL, FURTHER, padding=5) + b"CERTIFICATE"
    yield "five-fields", IMAGE + tail_bytes(["a", "b", "c", "d", "e"])
    yield "cut-in-marker", IMAGE + MARKER[:127]
    yield "cut-in-field", IMAGE + MARKER + b"App\x00" + b"1.2"
    yield "broken-copy-first", IMAGE + MARKER[:40] + b"x" + MARKER[41:60] + b"zz" + tail_bytes(["Name"])
    yield "prefix-into-marker", IMAGE + MARKER[:1] + MARKER[:100] + tail_bytes(["Name", "Version"])
    yield "two-tails", IMAGE + tail_bytes(["first"]) + tail_bytes(["second"])
    yield "control-bytes", IMAGE + tail_bytes(["line\r\nnext\x1aend\xff"])
    for length in (1022, 1023, 1030):
        yield f"app-name-{length}", IMAGE + tail_bytes(["n" * length, "v", "j"])
    yield "key-8190", IMAGE + tail_bytes(["", "", "", "", "", "K" * 8190, "1"])
    yield "url-5000", IMAGE + tail_bytes([""] * 9 + ["u" * 5000])


def pe_image(tail=b"", certificate=b"", pe32_plus=False):
    """A minimal i386 PE executable (x64 PE32+ with pe32_plus): headers, one
    section of 0x200 bytes, then the tail and, when given, a certificate table
    that the security directory points at."""
    import struct
    dos = b"MZ" + b"\x00" * 58 + struct.pack("<I", 0x40)
    if pe32_plus:
        coff = struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, 0xF0, 0x0022)
    else:
        coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0xE0, 0x0102)
    body_end = 0x400 + len(tail)
    cert_at = (body_end + 7) & ~7
    directories = [(0, 0)] * 16
    if certificate:
        directories[4] = (cert_at, len(certificate))
    if pe32_plus:
        # No BaseOfData; ImageBase and the stack and heap sizes are 8 bytes wide.
        optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 2, 30, 0x200, 0, 0, 0x1000, 0x1000,
                               0x140000000, 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, 0x2000, 0x200, 0, 2, 0x160,
                               0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 2, 30, 0x200, 0, 0, 0x1000, 0x1000,
                               0x2000, 0x400000, 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, 0x2000, 0x200, 0, 2, 0,
                               0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += b"".join(struct.pack("<II", a, b) for a, b in directories)
    section = struct.pack("<8sIIIIIIHHI", b".text", 0x200, 0x1000, 0x200, 0x200, 0, 0, 0, 0, 0x60000020)
    headers = (dos + b"PE\x00\x00" + coff + optional + section).ljust(0x200, b"\x00")
    image = headers + b"\x90" * 0x1FF + b"\x1d" + tail
    if certificate:
        image = image.ljust(cert_at, b"\x00") + certificate
    return image


def elf_image(tail=b""):
    """A minimal x86-64 ELF program: its header and one loaded segment."""
    import struct
    header = b"\x7fELF" + bytes([2, 1, 1]) + b"\x00" * 9
    header += struct.pack("<HHIQQQIHHHHHH", 2, 0x3E, 1, 0x400078, 64, 0, 0, 64, 56, 1, 64, 0, 0)
    segment = struct.pack("<IIQQQQQQ", 1, 5, 0, 0x400000, 0x400000, 0x100, 0x100, 0x1000)
    return (header + segment).ljust(0x100, b"\xc3") + tail


def shows():
    full = tail_bytes(FULL_TAIL, FURTHER, padding=5)
    yield "pe-no-tail", pe_image()
    yield "pe-tail", pe_image(full)
    certificate = struct_certificate()
    yield "pe-signed", pe_image(full, certificate)
    yield "pe-signed-no-tail", pe_image(b"", certificate)
    yield "pe32plus-tail", pe_image(full, pe32_plus=True)
    yield "pe32plus-signed", pe_image(full, certificate, pe32_plus=True)
    yield "elf-tail", elf_image(tail_bytes(["App", "1.0"], ["x"]))
    yield "elf-no-tail", elf_image()
    yield "other-tail", IMAGE + tail_bytes(["n" * 1023, "v"])


def struct_certificate():
    import struct
    blob = b"0\x82" + b"\x11" * 30
    length = 8 + len(blob)
    return (struct.pack("<IHH", length, 0x0200, 0x0002) + blob).ljust((length + 7) & ~7, b"\x00")


def resource_section(resources, rva):
    """A resource tree for the section at `rva`, with numbered identifiers:
    resources are (type, name, language, data); directories, data entries,
    then the data on 8-byte boundaries."""
    import struct
    tree = {}
    for kind, name, language, data in resources:
        tree.setdefault(kind, {}).setdefault(name, []).append((language, data))
    directories = [("root", sorted(tree))]
    for kind in sorted(tree):
        directories.append(("type", kind, sorted(tree[kind])))
    for kind in sorted(tree):
        for name in sorted(tree[kind]):
            directories.append(("name", kind, name, sorted(tree[kind][name])))
    offsets, at = [], 0
    for directory in directories:
        offsets.append(at)
        at += 16 + 8 * len(directory[-1])
    leaves = [(kind, name, language, data) for kind in sorted(tree) for name in sorted(tree[kind])
              for language, data in sorted(tree[kind][name])]
    entries_at = at
    at += 16 * len(leaves)
    data_at = []
    for leaf in leaves:
        at = (at + 7) & ~7
        data_at.append(at)
        at += len(leaf[3])
    out = bytearray(at)
    type_index = {kind: 1 + i for i, kind in enumerate(sorted(tree))}
    name_index, leaf_index = {}, {}
    next_name = 1 + len(tree)
    for kind in sorted(tree):
        for name in sorted(tree[kind]):
            name_index[(kind, name)] = next_name
            next_name += 1
    for i, leaf in enumerate(leaves):
        leaf_index[leaf[:3]] = i
    for d, directory in enumerate(directories):
        ids = directory[-1]
        struct.pack_into("<IIHHHH", out, offsets[d], 0, 0, 0, 0, 0, len(ids))
        for e, entry in enumerate(ids):
            at = offsets[d] + 16 + 8 * e
            if directory[0] == "root":
                target = 0x80000000 | offsets[type_index[entry]]
            elif directory[0] == "type":
                target = 0x80000000 | offsets[name_index[(directory[1], entry)]]
            else:
                entry, _ = entry
                target = entries_at + 16 * leaf_index[(directory[1], directory[2], entry)]
            struct.pack_into("<II", out, at, entry, target)
    for i, leaf in enumerate(leaves):
        struct.pack_into("<IIII", out, entries_at + 16 * i, rva + data_at[i], len(leaf[3]), 0, 0)
        out[data_at[i]:data_at[i] + len(leaf[3])] = leaf[3]
    return bytes(out)


def pe_with_resources(resources, pe32_plus=False, relocations=True, trailing=b""):
    """An executable whose first section is .rsrc with the resources, at RVA
    0x1000, then (as linkers place it) a .reloc section."""
    import struct
    section = resource_section(resources, 0x1000)
    raw = (len(section) + 0x1FF) & ~0x1FF
    reloc_rva = 0x1000 + ((len(section) + 0xFFF) & ~0xFFF)
    sections = [(b".rsrc", len(section), 0x1000, raw, 0x200, 0x40000040, section)]
    if relocations:
        sections.append((b".reloc", 0x40, reloc_rva, 0x200, 0x200 + raw, 0x42000040, b"\x00\x10\x00\x00" * 16))
    end_rva = sections[-1][2] + ((sections[-1][3] + 0xFFF) & ~0xFFF)
    dos = b"MZ" + b"\x00" * 58 + struct.pack("<I", 0x40)
    optional_size = 240 if pe32_plus else 224
    coff = struct.pack("<HHIIIHH", 0x8664 if pe32_plus else 0x14C, len(sections), 0, 0, 0, optional_size,
                       0x22 if pe32_plus else 0x0102)
    directories = [(0, 0)] * 16
    directories[2] = (0x1000, len(section))
    if relocations:
        directories[5] = (reloc_rva, 0x40)
    if pe32_plus:
        optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 2, 40, 0, raw, 0, 0, 0, 0x140000000, 0x1000,
                               0x200, 6, 0, 0, 0, 6, 0, 0, end_rva, 0x200, 0x5A5A, 2, 0x160, 0x100000, 0x1000,
                               0x100000, 0x1000, 0, 16)
    else:
        optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 2, 40, 0, raw, 0, 0, 0, 0, 0x400000, 0x1000,
                               0x200, 4, 0, 0, 0, 4, 0, 0, end_rva, 0x200, 0x5A5A, 2, 0x140, 0x100000, 0x1000,
                               0x100000, 0x1000, 0, 16)
    optional += b"".join(struct.pack("<II", a, b) for a, b in directories)
    table = b"".join(struct.pack("<8sIIIIIIHHI", name, vsize, rva, size, offset, 0, 0, 0, 0, flags)
                     for name, vsize, rva, size, offset, flags, _ in sections)
    image = bytearray((dos + b"PE\x00\x00" + coff + optional + table).ljust(0x200, b"\x00"))
    for _, _, _, size, offset, _, data in sections:
        image[offset:offset + size] = data.ljust(size, b"\x00")
    return bytes(image) + trailing


def version_block():
    """A VS_VERSIONINFO with its fixed info (1.2.3.4) and no children."""
    import struct
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    head = 6 + len(key)
    head += (-head) % 4
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, 0x10002, 0x30004, 0x10002, 0x30004, 0x3F, 0, 0x40004, 1, 0, 0, 0)
    node = struct.pack("<HHH", head + len(fixed), len(fixed), 0) + key
    return node.ljust(head, b"\x00") + fixed


def ico(images):
    """An .ico file: (width, bit depth, image bytes) per image."""
    import struct
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, bits, data in images:
        directory += struct.pack("<BBBBHHII", width % 256, width % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return directory + b"".join(data for _, _, data in images)


def icon_bitmap(size):
    import struct
    return struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0) + b"\x7f" * (4 * size * size + 4 * size)


ICON_PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x01\x00\x00\x00\x01\x00\x08\x06" + b"\x00" * 40


def pe_resources():
    """Seeds of the PE writer's target: the .ico file's length, the .ico, the image."""
    import struct
    launcher = [(3, 1, 1033, icon_bitmap(8)), (3, 2, 1033, ICON_PNG),
                (14, 1000, 1033, struct.pack("<HHH", 0, 1, 2) + struct.pack("<BBBBHHIH", 8, 8, 0, 0, 1, 32, 296, 1) +
                 struct.pack("<BBBBHHIH", 0, 0, 0, 0, 1, 32, len(ICON_PNG), 2)),
                (16, 1, 1033, version_block()), (24, 1, 1033, b"<assembly/>")]
    app = ico([(16, 32, icon_bitmap(16)), (0, 32, ICON_PNG)])

    def seed(image, icon=app):
        return struct.pack("<H", len(icon)) + icon + image

    yield "launcher", seed(pe_with_resources(launcher))
    yield "launcher-pe32plus", seed(pe_with_resources(launcher, pe32_plus=True))
    yield "rsrc-last-with-tail", seed(pe_with_resources(launcher, relocations=False, trailing=IMAGE[:40]))
    shared = launcher + [(14, 1001, 1033, struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHIH", 0, 0, 0, 0, 1, 32,
                                                                                       len(ICON_PNG), 2))]
    yield "shared-image", seed(pe_with_resources(shared, trailing=b"\x00" * 8))
    yield "no-group", seed(pe_with_resources(launcher[3:]))
    yield "cursor", seed(pe_with_resources(launcher), app[:2] + b"\x02" + app[3:])
    yield "no-resources", seed(pe_image())


def strings():
    yield "fields", b"abc\x00def\x00\x00ghi"
    yield "empty", b""
    yield "zeros", b"\x00\x00\x00"
    yield "no-terminator", b"x" * 40
    yield "long", b"l" * 600 + b"\x00tail"
    yield "high-bytes", b"\xff\xfe\x1a\r\n\x00\xff"


def command_lines():
    cases = [
        ["run", "-Xmx512m", "-Dx=1", "demo.Main", "a", "b"],
        ["run", "-cp", "lib\\a.jar;lib\\b.jar", "Main", "x"],
        ["run", "Main", "-cp", "lib\\a.jar", "x"],
        ["run", "Main", "-Xmx1g", "x"],
        ["run", "-cp", "a.jar", "-cp", "b.jar", "Main"],
        ["run", "-classpath", "a;;b", "Main"],
        ["run", "-CP", "x", "Main"],
        ["run", "-", "", "Main", ""],
        ["run", "-cp", ";;;", "Main", "-cp"],
        ["run", "-cp=x", "--cp", "Main", "-classpath", ";a;b;"],
        ["run"],
    ]
    for i, case in enumerate(cases):
        yield f"case-{i}", b"\x00".join(part.encode() for part in case)


def windows_command_lines():
    cases = [
        ["C:\\Program Files\\App\\run.exe", "a b", "", 'x"y', "C:\\Program Files\\", "e\\\\\"f"],
        ["run.exe", 'a"b c', "d", "\t", "\\\\server\\share", "tail\\"],
    ]
    for i, case in enumerate(cases):
        yield f"arguments-{i}", b"\x00".join(part.encode() for part in case)
    yield "line", b'"run.exe" "a""b c" d "C:\\Program Files\\\\" "" x\\"y\t"open'


def overrides():
    yield "dash", b"-"
    yield "dash-line", b"-\n"
    yield "empty", b""
    yield "name", b"std"
    yield "crlf", b"std\r\n"
    yield "nul", b"std\x00more"
    yield "ctrl-z", b"std\x1amore"
    yield "spaces", b" std\t"
    for length in (498, 499, 500, 600):
        yield f"length-{length}", b"r" * length


def start_files():
    yield "maven", b"-Dmaven.home=<APPDIR>\n-Dclassworlds.conf=<APPDIR>/bin/m2.conf\n-cp\nboot/*\norg.Launcher\n"
    yield "crlf-bom", b"\xef\xbb\xbf-Xmx1g\r\n\r\n-cp\r\napp.jar;lib/*\r\nMain\r\n"
    yield "utf8", "-Dname=\u0414\u043c\u0438\u0442\u0440\u0438\u0439\nMain\n\u65e5\u672c a\U0001F600b\n".encode()
    yield "not-utf8", b"Main\ncaf\xe9\n"
    yield "surrogate", b"\xed\xa0\x80\n"
    yield "nul", b"Main\x00\n"
    yield "lone-cr", b"a\rb\r"


def folder_listings():
    worked = [
        ".", "..", "runtime-std-17-full", "runtime-std-8-full", "runtime-std-21", "runtime-std-17u5-full",
        "runtime-std-007-x", "runtime-std--full", "runtime-std-abc-full", "runtime-std-2147483648-x",
        "a-std-5-b-c-9", "-std-3-", "runtime-std-21-full.plugin", "runtime-std-21-full.PLUGIN",
        "runtime-STD-21-full", "runtime-gpu-21-full", "std-17-full", "runtime_std_17_full",
        "runtime-std- 12-x", "runtime-std-+4-x", "runtime-std-99999999999999999999-x",
    ]
    yield "worked-std", b"\x00".join(name.encode() for name in ["std"] + worked)
    yield "ties", b"\x00".join(n.encode() for n in ["std", "rt-std-17-lite", "rt-std-17-full", "rt-std-8-x"])
    yield "default-name", b"\x00".join(n.encode() for n in ["", "x--7-y", "--5", "--", "a-b-1-c"])
    yield "dash-in-name", b"\x00".join(n.encode() for n in ["s-d", "r-s-d-1-x", "r-s-1-x"])


def texts():
    yield "ascii", b"demo.Main -cp x"
    yield "two-three-four", "\u00e9\u20ac\U0001F600".encode()
    yield "fullwidth", "x\uff02 -cp \uff0d\u00a0\u2215".encode()
    yield "nul", b"a\x00b"
    yield "latin-1", b"caf\xe9"
    yield "cut", b"\xe2\x82A\xf0\x9f\x98"
    yield "overlong-and-surrogate", b"\xc0\x80\xe0\x80\xaf\xed\xa0\xbd\xf4\x90\x80\x80"
    yield "stray", b"\x80\xbf\xfe\xff"


# The tokens of the dictionaries, by what they belong to.
MARKER_TOKENS = [MARKER, MARKER[:64], MARKER[64:]]
FIELD_TOKENS = [b"\x00", b"\x00\x00", b"\r\n", b"\n", b"\r", b"\x1a", b"-", b"-\x00", b"0\x00", b"1\x00"]
TEXT_TOKENS = [
    b"\xc0\x80",  # U+0000 as modified UTF-8 writes it, overlong in UTF-8
    b"\xc3\xa9", b"\xe2\x82\xac", b"\xef\xbf\xbd", b"\xf0\x9f\x98\x80",
    b"\xed\xa0\x80", b"\xed\xbf\xbf",  # encoded surrogates
    b"\xf4\x8f\xbf\xbf", b"\xf4\x90\x80\x80",  # the last character, and one past it
    b"\xe0\x80\xaf", b"\x80", b"\xbf", b"\xfe", b"\xff",
]
PATH_TOKENS = [b"/", b"\\", b"..", b".", b" ", b"\"", b"jre", b"jdk-17", b"bin", b"server", b"lib"]
COMMAND_LINE_TOKENS = [b"\"", b"\\\"", b"\\\\\"", b" ", b"\t", b"-cp", b"-D", b"=", b"-jar", b"\"\""]


START_FILE_TOKENS = [b"\n", b"\r\n", b"\r", b"\x00", b"\xef\xbb\xbf", b"<APPDIR>", b"-cp", b"-D", b"=", b";",
                     b"\xc0\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xe0\x80"]


def le16(value):
    return value.to_bytes(2, "little")


def le32(value):
    return value.to_bytes(4, "little")


PE_TOKENS = [
    b"MZ", b"PE\x00\x00", le16(0x10B), le16(0x20B),  # the signatures and the optional header's magic
    le16(0x14C), le16(0x8664), le16(0xAA64), le16(0x1C4),  # machines
    le32(0x200), le32(0x1000), le32(0x10000), le32(0x10000000),  # alignments, the format's bounds and beyond
    b".rsrc\x00\x00\x00", b".oldrsrc", b".reloc\x00\x00", b".text\x00\x00\x00", le32(0x40000040),
    le32(0x80000000),  # a resource directory entry that names a subdirectory
    le32(3), le32(14), le32(16), le32(24),  # RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST
    le32(1000),  # the launcher's icon group
    "VS_VERSION_INFO".encode("utf-16-le"), "StringFileInfo".encode("utf-16-le"),
    "VarFileInfo".encode("utf-16-le"), "ProductName".encode("utf-16-le"), le32(0xFEEF04BD),
    le16(0x0200) + le16(0x0002),  # a WIN_CERTIFICATE's revision and type
]
ICO_TOKENS = [
    le16(0) + le16(1), le16(0) + le16(2),  # an icon's and a cursor's header
    le32(40),  # BITMAPINFOHEADER
    b"\x89PNG\r\n\x1a\n", b"\x00\x00\x00\x0dIHDR", b"IHDR", b"IEND",
    (256).to_bytes(4, "big"), (257).to_bytes(4, "big"), le16(32), le16(256), le16(257),
]
ELF_TOKENS = [b"\x7fELF", le16(0x3E), le16(2), le16(3)]


def jars():
    import io
    import zipfile
    yield "deflated-with-main-class", jar_bytes(("demo/Main", "demo/util/Tool"), main_class="demo.Main")
    yield "stored", jar_bytes(("demo/Main",), main_class="demo.Main", compression=zipfile.ZIP_STORED)
    yield "no-main-class", jar_bytes(("a/B",))
    continued = io.BytesIO()
    with zipfile.ZipFile(continued, "w", zipfile.ZIP_DEFLATED) as jar:
        jar.writestr(zipfile.ZipInfo("META-INF/MANIFEST.MF"),
                     "Manifest-Version: 1.0\r\nMain-Class: com.acme.a.very.long.packag\r\n e.App\r\n\r\n")
    yield "continued-main-class", continued.getvalue()
    yield "multi-release", jar_bytes(("demo/Main",), main_class="demo.Main",
                                     extra=(("META-INF/versions/11/demo/Main.class", b"\xca\xfe\xba\xbe"),))
    yield "empty-archive", b"PK\x05\x06" + b"\x00" * 18


def start_records():
    yield "windows", (b"# The launcher and its start command\nsystem windows\nlauncher launch/Demo.exe\n"
                      b"jvm-option -Xmx256m\njvm-option -Dp=100% & $more\nclass-path app/app.jar\n"
                      b"main-class demo.Main\n")
    yield "linux-escapes", (b"system linux\nlauncher launch/demo\njvm-option -Dtext=two\\nlines\\r\\\\\n"
                            b"class-path app/a.jar\nclass-path app/b$c.jar\nmain-class demo.Main\n")
    yield "pieces", b"\x01\x00launch/Demo.exe\x00demo.Main\x00-Xmx1m\x00app/a.jar\x00-Dx=\n\x00app/b.jar"


ZIP_TOKENS = [b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK\x06\x06", b"PK\x06\x07", le16(8), le16(0),
              b"META-INF/MANIFEST.MF", b"Main-Class: ", b"\r\n ", b"\xff\xff\xff\xff"]
START_RECORD_TOKENS = [b"system windows\n", b"system linux\n", b"launcher ", b"jvm-option ", b"class-path ",
                       b"main-class ", b"\\n", b"\\r", b"\\\\", b"\n", b"# "]


def dictionaries():
    yield "fuzz_tail_parse", MARKER_TOKENS + FIELD_TOKENS
    yield "fuzz_read_string", FIELD_TOKENS + TEXT_TOKENS
    yield "fuzz_arguments", COMMAND_LINE_TOKENS + TEXT_TOKENS
    yield "fuzz_override", FIELD_TOKENS + PATH_TOKENS + TEXT_TOKENS
    yield "fuzz_runtime_names", FIELD_TOKENS + PATH_TOKENS + TEXT_TOKENS
    yield "fuzz_tailpack_show", MARKER_TOKENS + FIELD_TOKENS + PE_TOKENS + ELF_TOKENS
    yield "fuzz_pe_resources", PE_TOKENS + ICO_TOKENS
    yield "fuzz_modified_utf8", TEXT_TOKENS
    yield "fuzz_command_line_split", COMMAND_LINE_TOKENS + TEXT_TOKENS
    yield "fuzz_start_arguments", START_FILE_TOKENS + TEXT_TOKENS
    yield "fuzz_zip_entries", ZIP_TOKENS
    yield "fuzz_start_record", START_RECORD_TOKENS + TEXT_TOKENS


def dictionary_text(tokens):
    """libFuzzer's dictionary form: one quoted token a line, bytes outside
    printable ASCII (and the quote and backslash) as \\xNN."""
    lines = []
    for token in dict.fromkeys(tokens):
        text = "".join(chr(b) if 0x20 <= b < 0x7F and b not in (0x22, 0x5C) else f"\\x{b:02x}" for b in token)
        lines.append(f'"{text}"')
    return "\n".join(lines) + "\n"


def main():
    dictionary = HERE / "dict"
    shutil.rmtree(dictionary, ignore_errors=True)
    dictionary.mkdir()
    for target, tokens in dictionaries():
        (dictionary / f"{target}.dict").write_text(dictionary_text(tokens))
    corpus = HERE / "corpus"
    targets = {
        "fuzz_tail_parse": tails(),
        "fuzz_read_string": strings(),
        "fuzz_arguments": command_lines(),
        "fuzz_override": overrides(),
        "fuzz_runtime_names": folder_listings(),
        "fuzz_tailpack_show": shows(),
        "fuzz_pe_resources": pe_resources(),
        "fuzz_modified_utf8": texts(),
        "fuzz_command_line_split": windows_command_lines(),
        "fuzz_start_arguments": start_files(),
        "fuzz_zip_entries": jars(),
        "fuzz_start_record": start_records(),
    }
    for target, seeds in targets.items():
        folder = corpus / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds:
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
