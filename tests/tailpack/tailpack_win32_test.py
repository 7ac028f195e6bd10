"""The host tailpack against launcher.exe, run under Wine: a packed launcher
signed with a throw-away certificate still finds its tail and reads all ten
fields, a signed file is refused unless its signature is stripped, and a
bundle with the launcher's identity starts the test VM through its batch file."""

import json
import os
import shutil
import struct
import subprocess
import unittest

from harness import (FIELD_NAMES, Fixture, find_jdk, host_build, other_windows_build, run_wine, to_windows_path, win32_build,
                     windows_build)
from icons import ico_file, ico_images, icon_images
from pe_checksum import pe_checksum, stored_checksum
from jar_fixtures import jar_bytes
from tailpack_tool import OPTIONS, digest, show_json, tailpack

LAUNCHER = win32_build() / "launcher.exe"
TEST_VM = win32_build() / "testvm" / "jvm.dll"

VALUES = ["Signed Demo", "2.0.1", "17", "3", "700", "30820122300D" + "A1" * 500, "1", "temp_user", "/S",
          "https://example.invalid/update"]
EXTRAS = ["D", "1", "/REPAIR", "/REINSTALL"]


def tool_args():
    args = []
    for option, value in zip(OPTIONS, VALUES):
        args += [option, value]
    for extra in EXTRAS:
        args += ["--extra", extra]
    return args


class Signing(Fixture):
    def setUp(self):
        super().setUp()
        self.key, self.cert = self.dir / "key.pem", self.dir / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key,
                        "-out", self.cert, "-days", "2", "-subj", "/CN=tailpack test signer",
                        "-addext", "extendedKeyUsage=codeSigning", "-addext", "keyUsage=digitalSignature"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def sign(self, unsigned, signed):
        proc = subprocess.run(["osslsigncode", "sign", "-certs", self.cert, "-key", self.key, "-n", "tailpack test",
                               "-in", unsigned, "-out", signed], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual(proc.returncode, 0, proc.stdout)

    def verify(self, path):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", self.cert, "-in", path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def assert_reads_all_fields(self, exe, values):
        result = run_wine(exe)
        self.assertIn("[Launcher] Found tail marker", result.lines, result)
        for name, value in zip(FIELD_NAMES, values):
            shown = value if len(value) <= 99 else value[:99] + "..."
            self.assertIn(f"[Launcher] {name} = {shown}", result.lines)
        self.assertNotIn("STRING TOO LONG", "\n".join(result.lines))

    def test_signing_after_packing_keeps_the_tail_readable(self):
        packed, signed = self.dir / "packed.exe", self.dir / "signed.exe"
        proc = tailpack("write", LAUNCHER, packed, *tool_args())
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(packed.stat().st_size % 8, 0)
        self.sign(packed, signed)
        verified = self.verify(signed)
        self.assertEqual(verified.returncode, 0, verified.stdout)
        self.assertIn(b"Signature verification: ok", verified.stdout)

        shown = show_json(signed)
        self.assertTrue(shown["signed"])
        self.assertEqual(shown["offset"], LAUNCHER.stat().st_size)
        self.assertEqual([shown["fields"][name] for name in FIELD_NAMES], VALUES)
        self.assertEqual(shown["extra"], EXTRAS)  # the certificate table is not read as strings
        # The independent checksum agrees with the one the signing tool stored.
        self.assertEqual(pe_checksum(signed.read_bytes()), stored_checksum(signed.read_bytes()))

        self.assert_reads_all_fields(signed, VALUES)

    def test_writing_onto_a_signed_file_is_refused_and_stripping_allows_it(self):
        packed, signed = self.dir / "packed.exe", self.dir / "signed.exe"
        tailpack("write", LAUNCHER, packed, *tool_args())
        self.sign(packed, signed)
        before = digest(signed)

        again = self.dir / "again.exe"
        proc = tailpack("write", signed, again, "--replace", "--app-name", "Changed")
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"Authenticode signature", proc.stderr)
        self.assertIn(b"sign afterwards", proc.stderr)
        self.assertFalse(again.exists())

        values = ["Changed"] + [""] * 9
        proc = tailpack("write", signed, again, "--strip-signature", "--replace", "--app-name", "Changed")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(digest(signed), before)
        data = again.read_bytes()
        shown = show_json(again)
        self.assertFalse(shown["signed"])
        self.assertEqual(shown["fields"]["App Name"], "Changed")
        self.assertEqual(shown["extra"], [])
        self.assertEqual(len(data), shown["offset"] + (128 + len("Changed") + 10 + 7) // 8 * 8)
        self.assertEqual(stored_checksum(data), pe_checksum(data))
        self.assertNotEqual(self.verify(again).returncode, 0)
        self.assert_reads_all_fields(again, values)

        resigned = self.dir / "resigned.exe"
        self.sign(again, resigned)
        self.assertEqual(self.verify(resigned).returncode, 0)
        self.assert_reads_all_fields(resigned, values)


class FieldBytes(Fixture):
    def test_non_ascii_values_warn_once_per_field(self):
        out = self.dir / "out.exe"
        proc = tailpack("write", LAUNCHER, out, "--app-name", "Caf\u00e9", "--app-version", "1.0",
                        "--update-url", b"http://x/\xff", "--extra", "\u00e9")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        lines = proc.stderr.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("tailpack write: warning: App Name (--app-name) holds non-ASCII"), lines)
        self.assertTrue(lines[1].startswith("tailpack write: warning: Update URL (--update-url)"), lines)
        shown = show_json(out)
        self.assertEqual(shown["fields"]["App Name"], "Caf\u00e9")
        self.assertIsNone(shown["fields"]["Update URL"])
        self.assertEqual(shown["fields_hex"]["Update URL"], b"http://x/\xff".hex())


class WindowsBundle(Fixture):
    def test_bundle_starts_the_test_vm_through_its_batch_file(self):
        self.assertTrue(TEST_VM.exists(), f"the test VM {TEST_VM} is not built")
        runtime = self.mkdir("runtime/bin/server")
        shutil.copy(TEST_VM, runtime / "jvm.dll")
        jar = self.write("lib/app.jar", jar_bytes())
        icon = self.write("app.ico", ico_file())
        dist = self.dir / "dist"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.dir / "runtime", "--runtime-version", "17",
                        "--runtime-name", "std", "--jar", jar, "--jvm-option", "-Xmx64m", "--jvm-option",
                        "-Dp=100% & more", "--main-class", "demo.Main", "--app-name", "Bundled",
                        "--launcher-name", "Demo.exe", "--icon", icon, "--product-name", "Bundled",
                        "--file-version", "2.0.1", "--product-version", "2.0 beta", "--log", "stdout")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn(b'tailpack bundle: ProductVersion "2.0 beta" is not a dotted number', proc.stdout)
        # The launcher was stamped before its tail was written: the icon and the names are in.
        launcher = dist / "launch" / "Demo.exe"
        group = subprocess.run(["wrestool", "-x", "--type=14", "--name=1000", launcher], stdout=subprocess.PIPE,
                               check=True).stdout
        self.assertEqual(ico_images(group), icon_images())
        version = subprocess.run(["wrestool", "-x", "--raw", "--type=16", "--name=1", launcher],
                                 stdout=subprocess.PIPE, check=True).stdout
        self.assertIn("Bundled\0".encode("utf-16-le"), version)
        self.assertIn("2.0 beta\0".encode("utf-16-le"), version)
        self.assertNotIn("Bundled ".encode("utf-16-le"), version)
        # dwFileVersionMS and LS of the fixed info, after its signature.
        fixed = version.index(struct.pack("<I", 0xFEEF04BD))
        self.assertEqual(struct.unpack_from("<II", version, fixed + 8), (0x00020000, 0x00010000))
        self.assertEqual(sorted(p.name for p in dist.iterdir()),
                         ["BrindleApps", "app", "launch", "rt-std-17-full", "run.bat", "start-command.txt"])
        self.assertTrue((dist / "rt-std-17-full" / "bin" / "server" / "jvm.dll").is_file())
        self.assertEqual(json.loads(tailpack("show", "--json", dist / "launch" / "Demo.exe").stdout)["kind"],
                         windows_build().kind)

        result = run_wine("cmd", ["/c", to_windows_path(dist / "run.bat"), "one", "two words"])
        home = to_windows_path(dist)
        self.assertEqual(result.code, 0, result)
        self.assertIn("[Launcher] App Name = Bundled", result.lines)
        self.assertIn("JRE name overridden to std", result.lines)
        self.assertIn("[Launcher] Located existing JRE runtime = rt-std-17-full", result.lines)
        self.assertIn(f"[TestVM] option 0 = -Djava.class.path={home}\\app\\app.jar (extraInfo null)", result.lines)
        self.assertIn("[TestVM] option 1 = -Xmx64m (extraInfo null)", result.lines)
        self.assertIn("[TestVM] option 2 = -Dp=100% & more (extraInfo null)", result.lines)
        self.assertIn("[TestVM] FindClass demo/Main", result.lines)
        self.assertIn("[TestVM] main argument 0 = one", result.lines)
        self.assertIn("[TestVM] main argument 1 = two words", result.lines)

        # run.bat holds no value of the start command, only the launcher's name.
        self.assertEqual((dist / "run.bat").read_bytes(), b'@"%~dp0launch\\Demo.exe" %*\r\n')
        self.assertEqual((dist / "BrindleApps" / "StartArguments").read_bytes(),
                         b"-Xmx64m\n-Dp=100% & more\n-cp\napp\\app.jar\ndemo.Main\n")

    def test_jlink_takes_the_modules_from_the_windows_runtimes_jmods(self):
        runtime = self.mkdir("runtime/bin/server").parent.parent
        shutil.copy(TEST_VM, runtime / "bin" / "server" / "jvm.dll")
        jar = self.write("lib/app.jar", jar_bytes())
        dist = self.dir / "dist"
        args = ["bundle", LAUNCHER, dist, "--runtime", runtime, "--runtime-version", "17", "--jar", jar,
                "--main-class", "demo.Main", "--jlink", "--add-modules", "java.base"]
        proc = tailpack(*args)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.count(b"\n"), 1, proc.stderr)
        self.assertIn(b"has no jmods folder", proc.stderr)
        self.assertFalse(dist.exists())

        # The machine's jlink links what the given runtime's jmods hold: here
        # the machine's own modules stand in for a Windows JDK's.
        jdk = find_jdk()
        (runtime / "jmods").symlink_to(jdk / "jmods")
        proc = tailpack(*args, "--add-modules", "java.logging", env={**os.environ, "JAVA_HOME": str(jdk)})
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn('MODULES="java.base java.logging"', (dist / "rt-std-17-linked" / "release").read_text())
        # jlink would have to run the Windows runtime's java to write a class
        # data archive: none, and one line says so.
        self.assertEqual(proc.stdout.count(b"no class data archive"), 1, proc.stdout)
        self.assertIn(b"--jlink-option --generate-cds-archive", proc.stdout)
        self.assertFalse((dist / "rt-std-17-linked" / "lib" / "server" / "classes.jsa").exists())
        self.assertTrue((dist / "run.bat").is_file())

    def test_bundle_refuses_a_runtime_for_the_other_processor(self):
        build, other = windows_build(), other_windows_build()
        other_vm = other.folder() / "testvm" / "jvm.dll"
        self.assertTrue(other_vm.exists(), f"{other_vm} is missing: build the {other.preset} preset too (scripts/build)")
        refusal = (f"tailpack bundle: the runtime's bin/{{variant}}/jvm.dll is a {other.machine_text} library: "
                   f"the {build.bits}-bit Windows launcher needs a Windows {build.machine_name} Java runtime\n")
        jar = self.write("lib/app.jar", jar_bytes())
        # The library the launcher would load is the one checked: server before client.
        cases = [
            ("other processor's server VM", {"server": other_vm}, "server"),
            ("other processor's client VM alone", {"client": other_vm}, "client"),
            ("own server VM before the other's client VM", {"server": TEST_VM, "client": other_vm}, None),
        ]
        for name, libraries, refused in cases:
            with self.subTest(name):
                runtime = self.dir / name / "runtime"
                for variant, library in libraries.items():
                    shutil.copy(library, self.mkdir(f"{name}/runtime/bin/{variant}") / "jvm.dll")
                dist = self.dir / name / "dist"
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", runtime, "--runtime-version", "17",
                                "--jar", jar, "--main-class", "demo.Main")
                if refused is None:
                    self.assertEqual(proc.returncode, 0, proc.stderr)
                    continue
                self.assertEqual((proc.returncode, proc.stderr.decode()), (1, refusal.format(variant=refused)))
                self.assertEqual(sorted(p.name for p in (self.dir / name).iterdir()), ["runtime"])

        # --force does not make a distribution that can never start (the
        # launcher could not load the library: LoadLibrary's error 193).
        dist = self.dir / "forced"
        proc = tailpack("bundle", LAUNCHER, dist, "--runtime", self.dir / cases[0][0] / "runtime",
                        "--runtime-version", "17", "--jar", jar, "--main-class", "demo.Main", "--force")
        self.assertEqual((proc.returncode, proc.stderr.decode()), (1, refusal.format(variant="server")))
        self.assertFalse(dist.exists())

    def test_bundle_gives_the_launcher_one_identity(self):
        """--app-name, --app-version, --vendor and --launcher-name fill the
        version block; a specific option still wins; the strings read as given."""
        runtime = self.mkdir("runtime/bin/server").parent.parent
        shutil.copy(TEST_VM, runtime / "bin" / "server" / "jvm.dll")
        jar = self.write("lib/app.jar", jar_bytes())
        common = ["--runtime", runtime, "--runtime-version", "17", "--jar", jar, "--main-class", "demo.Main",
                  "--app-name", "Greeter", "--launcher-name", "Greeter.exe", "--vendor", "Jane Dev <jane@example.com>"]
        cases = [
            (["--app-version", "2.5.1"], {"FileDescription": "Greeter", "FileVersion": "2.5.1",
                                            "ProductVersion": "2.5.1", "CompanyName": "Jane Dev",
                                            "OriginalFilename": "Greeter.exe"}, [0x00020005, 0x00010000]),
            (["--app-version", "2.5 beta", "--company-name", "Dev Corp", "--file-description", "Greets"],
             {"FileDescription": "Greets", "FileVersion": "1.0.0.0", "CompanyName": "Dev Corp"}, None),
        ]
        for extra, strings, file_version in cases:
            with self.subTest(extra=extra):
                dist = self.dir / f"dist{len(extra)}"
                proc = tailpack("bundle", LAUNCHER, dist, *common, *extra)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                report = subprocess.run([host_build() / "pe_report", dist / "launch" / "Greeter.exe"],
                                        stdout=subprocess.PIPE, check=True).stdout
                (block,) = json.loads(report)["version_blocks"]
                values = {s["key"]: s["value"] for s in block["strings"]}
                for key, value in strings.items():
                    self.assertEqual(values[key], value, key)
                if file_version:
                    self.assertEqual(block["file_version"], file_version)

    def test_bundle_refuses_a_linux_runtime_with_what_it_needs(self):
        """A Linux JDK for the Windows launcher: one line that names both and
        where a Windows runtime comes from, with or without --force."""
        build = windows_build()
        jdk = find_jdk()
        jar = self.write("lib/app.jar", jar_bytes())
        for extra in ([], ["--force"]):
            with self.subTest(extra=extra):
                dist = self.dir / "dist"
                proc = tailpack("bundle", LAUNCHER, dist, "--runtime", jdk, "--jar", jar, "--main-class", "demo.Main",
                                *extra)
                self.assertEqual((proc.returncode, proc.stderr.decode()), (1, (
                    f"tailpack bundle: {jdk} is a Linux runtime (it holds lib/server/libjvm.so): the {build.bits}-bit "
                    f"Windows launcher needs a Windows {build.machine_name} Java runtime; give a vendor's Windows JDK "
                    "of the same version (whole, or its jmods linked by this machine's jlink with --jlink; "
                    "docs/tailpack.md)\n")))
                self.assertFalse(dist.exists())


if __name__ == "__main__":
    unittest.main()
