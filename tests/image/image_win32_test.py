"""The built launcher.exe as an image: headers, imports, resources and version
stamping, read with the project's PE reader (the host's pe_report) and
cross-checked with objdump and icoutils; the DLL search and the stamped
launcher under Wine."""

import json
import os
import re
import shutil
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from harness import (FIELD_NAMES, ROOT, Fixture, host_build, run_wine, tail_bytes, win32_build,
                     windows_build)
from icons import ico_file, ico_images, icon_images
from pe_checksum import pe_checksum

BUILD = windows_build()
LAUNCHER = win32_build() / "launcher.exe"
FIXTURES = Path(os.environ.get("LAUNCHER_IMAGE_FIXTURES", win32_build() / "image-fixtures"))
ICON_SOURCE = ROOT / "resources" / "launcher.ico"

# Every string of the version block and the width its slot is padded to.
WIDTHS = {
    "CompanyName": 40, "FileDescription": 100, "FileVersion": 11, "InternalName": 40,
    "LegalCopyright": 40, "OriginalFilename": 40, "ProductName": 40, "ProductVersion": 11,
}

# DLLs that Windows always maps from its own folder (its KnownDLLs), whatever
# lies beside a program.
KNOWN_DLLS = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "ws2_32.dll",
}

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
DPI_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
DPI_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
# The systems' published identifiers, oldest first.
SUPPORTED_OS = {
    "Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
# IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE
TSAWARE = 0x8000

PLANTED_LINE = "planted winmm.dll loaded"
PLANTED_MARKER = "planted-winmm-loaded"
PLANT_OVERRIDE = {"LAUNCHER_WINEDLLOVERRIDES": "winmm=n,b"}

OBJDUMP = shutil.which(BUILD.objdump) or "objdump"
OBJDUMP_64 = "x86_64-w64-mingw32-objdump"
PROBE = FIXTURES / "resource_probe.exe"


def host_tool(name) -> Path:
    tool = host_build() / name
    if not tool.exists():
        raise AssertionError(f"{tool} is missing: build the host configuration first")
    return tool


def pe_report(path) -> dict:
    proc = subprocess.run([str(host_tool("pe_report")), str(path)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=True)
    return json.loads(proc.stdout.decode("utf-8"))


def run_tool(*command):
    return subprocess.run([str(c) for c in command], stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def stamp(source, target, *options):
    return run_tool(host_tool("tailpack"), "stamp", source, target, *options)


def wrestool(*args) -> bytes:
    proc = run_tool("wrestool", *args)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode("latin-1"))
    return proc.stdout


def version_strings(report) -> dict:
    (block,) = report["version_blocks"]
    return {s["key"]: s for s in block["strings"]}


class LauncherImage(unittest.TestCase):
    """What the build leaves in launcher.exe."""

    @classmethod
    def setUpClass(cls):
        cls.report = pe_report(LAUNCHER)
        cls.data = LAUNCHER.read_bytes()

    def test_headers(self):
        r = self.report
        self.assertEqual(r["machine"], BUILD.machine)
        self.assertEqual(r["pe32_plus"], BUILD.pe32_plus)
        self.assertEqual(r["dll_characteristics"], BUILD.dll_characteristics)
        self.assertEqual(r["subsystem"], 2)
        self.assertEqual(r["stack_reserve"], 1024 * 1024)
        self.assertEqual((r["symbol_table_offset"], r["symbol_count"]), (0, 0))
        # Stripped: nothing follows the last section's data, so a tail appended
        # to the file directly follows it.
        self.assertEqual(r["image_end"], r["file_size"])
        self.assertEqual(r["characteristics"] & 0x000C, 0x000C, "line numbers and local symbols not stripped")
        # IMAGE_FILE_LARGE_ADDRESS_AWARE: the 64-bit image has it as every
        # x64 program; the 32-bit one not, as the JDK's own x86 java.exe:
        # its process hosts a 32-bit VM that is not made for addresses above 2 GB.
        self.assertEqual(bool(r["characteristics"] & 0x0020), BUILD.pe32_plus, "large address awareness")

    def test_headers_as_objdump_sees_them(self):
        private = run_tool(OBJDUMP, "-p", LAUNCHER).stdout.decode("latin-1")
        self.assertIn(f"file format {BUILD.objdump_format}", private)
        self.assertRegex(private, r"Magic\s+0%s\s" % ("20b" if BUILD.pe32_plus else "10b"))
        self.assertRegex(private, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        # objdump prints the 64-bit fields of a PE32+ header with 16 digits.
        self.assertRegex(private, r"SizeOfStackReserve\s+0*00100000\n")
        self.assertRegex(private, r"DllCharacteristics\s+%08x\n" % BUILD.dll_characteristics)
        self.assertRegex(private, r"ImageBase\s+0*%x\n" % self.report["image_base"])
        self.assertIn("symbols stripped", private)
        self.assertEqual([n.lower() for n in self.dlls_from_objdump(private)],
                         [n.lower() for n in self.report["imports"]])
        symbols = run_tool(OBJDUMP, "-t", LAUNCHER).stdout.decode("latin-1")
        self.assertIn("no symbols", symbols)
        sections = run_tool(OBJDUMP, "-h", LAUNCHER).stdout.decode("latin-1")
        self.assertNotIn(".debug", sections)

    @staticmethod
    def dlls_from_objdump(private):
        return [line.split("DLL Name:")[1].strip() for line in private.splitlines() if "DLL Name:" in line]

    def test_imports_only_known_system_dlls(self):
        imports = [name.lower() for name in self.report["imports"]]
        self.assertIn("kernel32.dll", imports)
        self.assertNotIn("winmm.dll", imports)
        self.assertEqual(set(imports) - KNOWN_DLLS, set())
        self.assertEqual(self.report["delayed_imports"], [])

    def test_text_goes_through_the_wide_interfaces(self):
        private = run_tool(OBJDUMP, "-p", LAUNCHER).stdout.decode("latin-1")
        functions = set(re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)$", private, re.M))
        # The wide argument vector, not the one split from the ANSI command line.
        self.assertIn("__wgetmainargs", functions)
        self.assertNotIn("__getmainargs", functions)
        for narrow in ["GetCommandLineA", "GetCurrentDirectoryA", "SetCurrentDirectoryA", "GetFileAttributesA",
                       "FindFirstFileA", "FindNextFileA", "LoadLibraryExA", "FormatMessageA",
                       "SetEnvironmentVariableA", "GetSystemDirectoryA", "fopen"]:
            self.assertNotIn(narrow, functions)
        for wide in ["GetCurrentDirectoryW", "SetCurrentDirectoryW", "FindFirstFileW", "LoadLibraryW",
                     "FormatMessageW", "_wfopen", "WideCharToMultiByte", "MultiByteToWideChar"]:
            self.assertIn(wide, functions)
        # Looked up at run time by name.
        image = LAUNCHER.read_bytes()
        self.assertIn(b"SetDllDirectoryW\0", image)
        self.assertNotIn(b"SetDllDirectoryA", image)

    def test_icon_group_1000(self):
        group = self.report["icon_group_1000"]
        self.assertIsNotNone(group, "no icon group 1000")
        self.assertEqual([(i["width"], i["height"]) for i in group],
                         [(16, 16), (24, 24), (32, 32), (48, 48), (256, 256)])
        for image in group:
            with self.subTest(size=image["width"]):
                self.assertEqual(image["bits"], 32)
                self.assertEqual(image["bytes"], image["data_bytes"])
                self.assertEqual((image["data_width"], image["data_height"]), (image["width"], image["height"]))
                if image["width"] == 256:
                    self.assertTrue(image["png"])
                else:
                    self.assertFalse(image["png"])
                    self.assertEqual(image["data_bits"], 32)
        # The images are the committed icon's, byte for byte.
        resources = {r["name"]: r for r in self.report["resources"] if r["type"] == 3}
        committed = ico_images(ICON_SOURCE.read_bytes())
        for entry, (width, _, _, image_bytes) in zip(group, committed):
            with self.subTest(committed=width):
                r = resources[entry["id"]]
                self.assertEqual(self.data[r["offset"]:r["offset"] + r["size"]], image_bytes)

    def test_icon_group_as_icoutils_see_it(self):
        listing = wrestool("-l", LAUNCHER).decode("latin-1")
        self.assertIn("--type=14 --name=1000 ", listing)
        extracted = wrestool("-x", "--type=14", "--name=1000", LAUNCHER)
        images = ico_images(extracted)
        self.assertEqual([(w, h, bits) for w, h, bits, _ in images],
                         [(16, 16, 32), (24, 24, 32), (32, 32, 32), (48, 48, 32), (256, 256, 32)])
        self.assertTrue(images[4][3].startswith(b"\x89PNG\r\n\x1a\n"))
        self.assertEqual([i[3] for i in images], [i[3] for i in ico_images(ICON_SOURCE.read_bytes())])

    def test_version_strings_are_padded(self):
        strings = version_strings(self.report)
        self.assertEqual(set(strings), set(WIDTHS))
        for key, width in WIDTHS.items():
            with self.subTest(key=key):
                self.assertEqual(strings[key]["slot_units"], width)
                self.assertEqual(len(strings[key]["value"]), width)
        self.assertEqual(strings["OriginalFilename"]["value"].rstrip(" "), "launcher.exe")

    def test_version_strings_as_wrestool_sees_them(self):
        raw = wrestool("-x", "--raw", "--type=16", "--name=1", LAUNCHER)
        for key, s in version_strings(self.report).items():
            with self.subTest(key=key):
                padded = (key + "\0").encode("utf-16-le")
                self.assertIn(padded, raw)
                self.assertIn((s["value"] + "\0").encode("utf-16-le"), raw)

    def test_headers_of_a_desktop_program(self):
        r = self.report
        self.assertEqual(r["dll_characteristics"] & TSAWARE, TSAWARE, "not terminal-server aware")
        self.assertEqual(r["subsystem_version"], [6, 0])
        self.assertEqual(r["os_version"], [6, 0])
        private = run_tool(OBJDUMP, "-p", LAUNCHER).stdout.decode("latin-1")
        self.assertRegex(private, r"MajorSubsystemVersion\s+6\n")
        self.assertRegex(private, r"MinorSubsystemVersion\s+0\n")
        self.assertIn("TERMINAL_SERVICE_AWARE", private)

    def manifest(self):
        (text,) = self.report["manifests"]
        self.assertEqual(wrestool("-x", "--raw", "--type=24", "--name=1", LAUNCHER).decode("utf-8"), text)
        return ElementTree.fromstring(text)

    def test_manifest_runs_as_invoker_without_ui_access(self):
        levels = self.manifest().findall(f".//{{{ASM_V3}}}requestedExecutionLevel")
        self.assertEqual(len(levels), 1)
        self.assertEqual(levels[0].attrib, {"level": "asInvoker", "uiAccess": "false"})

    def test_manifest_asks_for_per_monitor_dpi_awareness(self):
        settings = self.manifest().findall(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
        self.assertEqual(len(settings), 1)
        self.assertEqual([e.text for e in settings[0].findall(f"{{{DPI_2005}}}dpiAware")], ["true/pm"])
        (awareness,) = [e.text for e in settings[0].findall(f"{{{DPI_2016}}}dpiAwareness")]
        self.assertEqual([v.strip() for v in awareness.split(",")], ["PerMonitorV2", "PerMonitor"])

    def test_manifest_declares_long_path_awareness(self):
        (settings,) = self.manifest().findall(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
        self.assertEqual([e.text for e in settings.findall(f"{{{DPI_2016}}}longPathAware")], ["true"])

    def test_manifest_depends_on_common_controls_6(self):
        identities = self.manifest().findall(f"{{{ASM_V1}}}dependency/{{{ASM_V1}}}dependentAssembly/"
                                             f"{{{ASM_V1}}}assemblyIdentity")
        self.assertEqual([i.attrib for i in identities], [{
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*",
        }])

    def test_manifest_names_every_system_from_vista_on(self):
        ids = [e.attrib["Id"] for e in self.manifest().findall(
            f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application/{{{COMPATIBILITY}}}supportedOS")]
        self.assertEqual(ids, list(SUPPORTED_OS.values()))


def assert_starts_as_the_build_does(test, stamped):
    """A stamped launcher, given a tail, logs the same launch as the build's
    own launcher with that tail, but for its folder's name."""
    results = []
    for name, source in (("plain", LAUNCHER), ("stamped", stamped)):
        exe = test.place_launcher(source, f"{name}/Tool/launch/run.exe", tail_bytes(["Acme Draw", "3.1.4"]))
        results.append(run_wine(exe, ["demo.Main"]))
    plain, stamped_run = results
    test.assertGreater(len(plain.lines), 3, plain)
    test.assertEqual(stamped_run.code, plain.code, stamped_run)
    test.assertEqual([line.replace("stamped", "plain") for line in stamped_run.lines], plain.lines)


class Stamping(Fixture):
    """tailpack stamp on the built launcher."""

    NEW = {
        "--product-name": ("ProductName", "Acme Draw"),
        "--file-description": ("FileDescription", "Acme Draw \u2013 vector drawing for everyone"),
        "--product-version": ("ProductVersion", "3.1.4"),
        "--file-version": ("FileVersion", "3.1.4.1592"),
        "--company-name": ("CompanyName", "Acme Werkzeug GmbH"),
        "--legal-copyright": ("LegalCopyright", "\u00a9 2024 Acme"),
        "--original-filename": ("OriginalFilename", "acmedraw.exe"),
        "--internal-name": ("InternalName", "acmedraw"),
    }

    def stamp_all(self, source, target):
        options = [part for option, (_, value) in self.NEW.items() for part in (option, value)]
        return stamp(source, target, *options)

    def test_stamp_writes_every_string_and_nothing_else(self):
        out = self.dir / "acmedraw.exe"
        proc = self.stamp_all(LAUNCHER, out)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        before, after = LAUNCHER.read_bytes(), out.read_bytes()
        original = pe_report(LAUNCHER)
        strings = version_strings(pe_report(out))
        for key, value in self.NEW.values():
            with self.subTest(key=key):
                self.assertEqual(strings[key]["value"], value)
        # Both versions are dotted numbers, so the binary ones that Explorer shows follow them.
        (block,) = pe_report(out)["version_blocks"]
        self.assertEqual(block["file_version"], [0x00030001, 0x00040638])
        self.assertEqual(block["product_version"], [0x00030001, 0x00040000])
        # Only the value slots, the fixed info's version numbers and the CheckSum differ.
        allowed = set(range(original["checksum_offset"], original["checksum_offset"] + 4))
        for s in version_strings(original).values():
            allowed.update(range(s["offset"], s["offset"] + 2 * s["slot_units"]))
        (fixed,) = [b["fixed_info_offset"] for b in original["version_blocks"]]
        allowed.update(range(fixed + 8, fixed + 24))
        self.assertEqual(len(before), len(after))
        changed = {i for i, (a, b) in enumerate(zip(before, after)) if a != b}
        self.assertTrue(changed)
        self.assertEqual(changed - allowed, set())
        # objdump still reads it, and wrestool shows the new strings.
        self.assertIn(f"file format {BUILD.objdump_format}", run_tool(OBJDUMP, "-p", out).stdout.decode("latin-1"))
        raw = wrestool("-x", "--raw", "--type=16", "--name=1", out)
        for key, value in self.NEW.values():
            with self.subTest(wrestool=key):
                self.assertIn((key + "\0").encode("utf-16-le"), raw)
                # As given, terminators after it to the slot's width, no blanks.
                self.assertIn((value + "\0" * (WIDTHS[key] - len(value) + 1)).encode("utf-16-le"), raw)

    def test_stamped_launcher_still_starts(self):
        stamped = self.dir / "stamped.exe"
        self.assertEqual(self.stamp_all(LAUNCHER, stamped).returncode, 0)
        assert_starts_as_the_build_does(self, stamped)

    def test_too_long_value_is_refused(self):
        out = self.dir / "out.exe"
        proc = stamp(LAUNCHER, out, "--product-version", "10.20.30.400")
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"its slot holds 11", proc.stderr)
        self.assertFalse(out.exists())

    @unittest.skipUnless(shutil.which("osslsigncode") and shutil.which("openssl"), "osslsigncode and openssl needed")
    def test_signed_launcher_is_refused(self):
        key, cert, signed = self.dir / "key.pem", self.dir / "cert.pem", self.dir / "signed.exe"
        made = run_tool("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=image test",
                        "-days", "2", "-keyout", key, "-out", cert)
        self.assertEqual(made.returncode, 0, made.stderr)
        signing = run_tool("osslsigncode", "sign", "-certs", cert, "-key", key, "-in", LAUNCHER, "-out", signed)
        self.assertEqual(signing.returncode, 0, signing.stdout + signing.stderr)
        out = self.dir / "out.exe"
        proc = stamp(signed, out, "--product-name", "Acme")
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"signed", proc.stderr)
        self.assertIn(b"then write the tail, then sign", proc.stderr)
        self.assertFalse(out.exists())


def probe_report(result) -> dict:
    """The resource probe's lines: versions, strings, the group's size and
    the (id, width, height) the loader picked for each requested size."""
    report = {"strings": {}, "icons": {}}
    for line in result.lines:
        word, _, rest = line.partition(" ")
        if word in ("file_version", "product_version", "group_images"):
            report[word] = rest
        elif word == "string":
            key, _, value = rest.partition("=")
            report["strings"][key] = value
        elif word == "icon":
            size, image_id, found = rest.split(" ")
            report["icons"][int(size)] = (int(image_id[3:]), found)
    return report


class IconStamping(Fixture):
    """tailpack stamp --icon on the built launcher and on the resource probe
    (the build's own, and an x86-64 one built here), checked with icoutils, objdump and by
    running the stamped programs under Wine."""

    IDENTITY = ["--product-name", "Acme Draw", "--file-version", "3.1.4.1592", "--product-version", "3.1 beta",
                "--company-name", "Acme"]

    def setUp(self):
        super().setUp()
        self.ico = self.write("app.ico", ico_file())

    def stamp_icon(self, source, name, *options):
        out = self.dir / name
        proc = stamp(source, out, "--icon", self.ico, *options)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return out, proc

    def assert_icon_is_the_files(self, exe):
        listing = wrestool("-l", exe).decode("latin-1")
        self.assertIn("--type=14 --name=1000 ", listing)
        group = wrestool("-x", "--type=14", "--name=1000", exe)
        self.assertEqual(ico_images(group), icon_images())
        extracted = self.write("extracted.ico", group)
        listed = run_tool("icotool", "-l", extracted)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual([line.split(" ")[2:5] for line in listed.stdout.decode().splitlines()],
                         [[f"--width={w}", f"--height={h}", f"--bit-depth={b}"] for w, h, b, _ in icon_images()])

    def assert_probe_sees(self, result, file_version):
        self.assertEqual(result.code, 0, result)
        report = probe_report(result)
        self.assertEqual(report["file_version"], file_version)
        self.assertEqual(report["product_version"], "1.0.0.0")  # "3.1 beta" is no number
        self.assertEqual(report["strings"]["ProductName"], "Acme Draw")
        self.assertEqual(report["strings"]["ProductVersion"], "3.1 beta")
        self.assertEqual(report["group_images"], str(len(icon_images())))
        # The loader picks an image of each size the icon file holds, and makes an icon of it.
        for size in (16, 32, 48, 64, 256):
            with self.subTest(size=size):
                self.assertEqual(report["icons"][size][1], f"{size}x{size}")

    def test_the_launchers_icon_as_icoutils_and_objdump_see_it(self):
        out, proc = self.stamp_icon(LAUNCHER, "acme.exe")
        self.assertEqual(proc.stdout, b"")
        self.assert_icon_is_the_files(out)
        # The version block and the manifest are the build's, byte for byte.
        for kind in ("16", "24"):
            with self.subTest(type=kind):
                self.assertEqual(wrestool("-x", "--raw", f"--type={kind}", "--name=1", out),
                                 wrestool("-x", "--raw", f"--type={kind}", "--name=1", LAUNCHER))
        # The new section follows .reloc; the old one keeps its place and bytes under another name.
        before, after = pe_report(LAUNCHER), pe_report(out)
        names = [s["name"] for s in after["sections"]]
        self.assertEqual(names, [s["name"] for s in before["sections"]][:-2] + [".oldrsrc", ".reloc", ".rsrc"])
        old = before["sections"][-2]
        # The kept section no longer writable (IMAGE_SCN_MEM_WRITE), its other flags kept.
        self.assertEqual(old["characteristics"] & 0x80000000, 0x80000000)
        self.assertEqual(after["sections"][-3]["characteristics"], old["characteristics"] & ~0x80000000)
        sections = run_tool(OBJDUMP, "-h", out).stdout.decode("latin-1")
        self.assertRegex(sections, r"\.oldrsrc .*\n\s+CONTENTS, ALLOC, LOAD, READONLY, DATA")
        data, source = out.read_bytes(), LAUNCHER.read_bytes()
        self.assertEqual(data[old["raw_offset"]:old["raw_offset"] + old["raw_size"]],
                         source[old["raw_offset"]:old["raw_offset"] + old["raw_size"]])
        new = after["sections"][-1]
        self.assertEqual(after["resource_directory"], [new["virtual_address"], new["virtual_size"]])
        self.assertEqual(after["size_of_image"], new["virtual_address"] + -(-new["raw_size"] // 4096) * 4096)
        self.assertEqual(after["image_end"], after["file_size"])
        headers = run_tool(OBJDUMP, "-p", out).stdout.decode("latin-1")
        self.assertIn(f"file format {BUILD.objdump_format}", headers)
        # objdump shows a PE32+ directory's address with 16 digits.
        self.assertRegex(headers, r"Entry 2 0*%08x %08x Resource Directory \[\.rsrc\]" %
                         (new["virtual_address"], new["virtual_size"]))
        self.assertRegex(headers, r"SizeOfImage\s+%08x" % after["size_of_image"])
        checksum = int(re.search(r"CheckSum\s+([0-9a-f]+)", headers).group(1), 16)
        self.assertEqual(checksum, pe_checksum(data))

    def test_the_stamped_launcher_starts_and_reads_its_tail(self):
        stamped, _ = self.stamp_icon(LAUNCHER, "stamped.exe", *self.IDENTITY)
        assert_starts_as_the_build_does(self, stamped)

    def test_a_tail_written_before_stamping_stays_readable(self):
        packed = self.dir / "packed.exe"
        proc = run_tool(host_tool("tailpack"), "write", LAUNCHER, packed, "--app-name", "Tail First",
                        "--app-version", "9.9")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        stamped, _ = self.stamp_icon(packed, "stamped.exe")
        tail = packed.read_bytes()[LAUNCHER.stat().st_size:]
        self.assertTrue(stamped.read_bytes().endswith(tail))
        self.assert_icon_is_the_files(stamped)
        exe = self.place_launcher(stamped, "Tool/launch/run.exe")
        result = run_wine(exe, ["demo.Main"])
        self.assertIn("[Launcher] Found tail marker", result.lines, result)
        self.assertIn(f"[Launcher] {FIELD_NAMES[0]} = Tail First", result.lines)
        self.assertIn(f"[Launcher] {FIELD_NAMES[1]} = 9.9", result.lines)

    def test_the_builds_probe_reads_its_stamped_identity(self):
        stamped, proc = self.stamp_icon(PROBE, "probe.exe", *self.IDENTITY)
        self.assertEqual(proc.stdout.decode().splitlines(),
                         ["tailpack stamp: ProductVersion \"3.1 beta\" is not a dotted number of up to four parts "
                          "of at most 65535, so only the string is set; the binary product version stays as it was"])
        self.assert_probe_sees(run_wine(stamped), "3.1.4.1592")
        self.assert_icon_is_the_files(stamped)
        # The probe keeps its symbol table, which follows the image to its new end.
        self.assertIn("crtexe.c", run_tool(OBJDUMP, "-t", stamped).stdout.decode("latin-1"))

    def build_probe_64(self) -> Path:
        res, exe = self.dir / "probe64.res", self.dir / "probe64.exe"
        for command in (["x86_64-w64-mingw32-windres", "-I", ROOT / "resources", ROOT / "resources" / "launcher.rc",
                         "-O", "coff", "-o", res],
                        ["x86_64-w64-mingw32-gcc-posix", "-O1", "-static", ROOT / "tests" / "image" / "resource_probe.c",
                         res, "-lversion", "-lgdi32", "-o", exe]):
            proc = run_tool(*command)
            self.assertEqual(proc.returncode, 0, proc.stderr)
        return exe

    def test_the_x64_probe_reads_its_stamped_identity_twice_over(self):
        probe = self.build_probe_64()
        self.assertTrue(pe_report(probe)["pe32_plus"])
        stamped, _ = self.stamp_icon(probe, "probe64.exe", *self.IDENTITY)
        report = pe_report(stamped)
        self.assertTrue(report["pe32_plus"])
        self.assertEqual(report["sections"][-1]["name"], ".rsrc")
        self.assertIn("file format pei-x86-64", run_tool(OBJDUMP_64, "-p", stamped).stdout.decode("latin-1"))
        self.assert_icon_is_the_files(stamped)
        self.assert_probe_sees(run_wine(stamped), "3.1.4.1592")
        # Stamped again, the last section is rebuilt where it is: no third resource section.
        again = self.dir / "again.exe"
        proc = stamp(stamped, again, "--icon", ICON_SOURCE, "--file-version", "4.0")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        names = [s["name"] for s in pe_report(again)["sections"]]
        self.assertEqual(names.count(".rsrc"), 1)
        self.assertEqual(names.count(".oldrsrc"), 1)
        self.assertEqual([i[3] for i in ico_images(wrestool("-x", "--type=14", "--name=1000", again))],
                         [i[3] for i in ico_images(ICON_SOURCE.read_bytes())])
        result = run_wine(again)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(probe_report(result)["file_version"], "4.0.0.0")

    def test_refusals_write_nothing(self):
        out = self.dir / "out.exe"
        cursor = bytearray(ico_file())
        cursor[2] = 2
        cases = [
            (self.write("cursor.cur", bytes(cursor)), b"the icon: a cursor file, not an icon file"),
            (self.write("empty.ico", b""), b"the icon: not an icon file"),
            (self.dir / "missing.ico", b"missing.ico"),
        ]
        for icon, message in cases:
            with self.subTest(icon=icon.name):
                proc = stamp(LAUNCHER, out, "--icon", icon)
                self.assertEqual(proc.returncode, 1)
                self.assertIn(message, proc.stderr)
                self.assertEqual(proc.stderr.count(b"\n"), 1)
                self.assertFalse(out.exists())


class PlantedWinmm(Fixture):
    """A winmm.dll beside the launcher is never loaded; beside a program that
    imports winmm statically, the same DLL is (the control: the test sees a
    load when there is one)."""

    def plant(self, folder):
        shutil.copy(FIXTURES / "winmm.dll", self.mkdir(folder) / "winmm.dll")

    def test_control_static_import_loads_the_planted_dll(self):
        self.plant("control")
        importer = self.dir / "control" / "winmm_importer.exe"
        shutil.copy(FIXTURES / "winmm_importer.exe", importer)
        result = run_wine(importer, env=PLANT_OVERRIDE)
        self.assertEqual(result.code, 0, result)
        self.assertIn(b"winmm importer ran (1)", result.stdout)
        self.assertIn(PLANTED_LINE.encode(), result.stdout)
        self.assertTrue((self.dir / "control" / PLANTED_MARKER).exists())

    def test_launcher_does_not_load_a_planted_winmm(self):
        self.plant("Tool/launch")
        exe = self.place_launcher(LAUNCHER, "Tool/launch/run.exe", tail_bytes(["Acme Draw"]))
        result = run_wine(exe, ["demo.Main"], env=PLANT_OVERRIDE)
        # It ran and logged (every line reads the clock that comes from winmm) ...
        self.assertIn("----- Starting Launcher -----", result.lines, result)
        self.assertIn("[Launcher]\t Arg[1]=demo.Main", result.lines, result)
        # ... without the DLL beside it.
        self.assertNotIn(PLANTED_LINE.encode(), result.stdout)
        self.assertFalse((self.dir / "Tool" / "launch" / PLANTED_MARKER).exists())


if __name__ == "__main__":
    unittest.main()
