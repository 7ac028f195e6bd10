"""tailpack msi: the Windows Installer package of a bundle, built by wixl, read
back on the host with msiinfo and msidump (the tables the tool means to
write), and installed under Wine with msiexec in a prefix that the suite's
parts share: `msiexec /i x.msi /qn` installs, the Start-menu shortcut's
target starts the launcher bare in the install folder (on the test VM, and on
real HotSpot through the bridge), a 1.1 replaces it in place under one
programs-list entry, as another build of the same version does, a 1.0 is
refused, and `msiexec /x {ProductCode} /qn` leaves no file, key or link
behind.

Where Wine 8 is kinder than Windows the checks are Windows': Wine's msiexec
ignores MSIINSTALLPERUSER and, its user being an administrator, turns
ALLUSERS=2 into a per-machine install, writing the programs-list entry under
HKLM; Windows installs such a package for the user alone. So the package's
own writes are checked to be the user's only (files under
%LOCALAPPDATA%\\Programs, the user's Start menu, HKCU's classes and records,
nothing under Program Files or HKLM's classes), and the tables are read back
for what makes Windows install it per user (ALLUSERS=2, MSIINSTALLPERUSER=1,
no elevation asked). The entry itself is looked for where either writes it.
Wine also puts an all-users package's shortcut in the user's Start menu, not
the common one, which Windows uses: that shortcut is looked for in both."""

import re
import shutil
import subprocess
import unittest
from pathlib import Path

import installer_win32_test as nsis
from harness import to_windows_path, win32_build
from hotspot_runtime import make_runtime_folder, run_wine_to_files
from icons import ico_images
from java_fixtures import compile_jars
from shell_link import read_shell_link
from start_anywhere_cases import stand_in_runtime, tool_lines
from tailpack_tool import tailpack

MSI_PREFIX = win32_build() / "wineprefix-msi"
BRIDGE = win32_build() / "hotspot-bridge" / "jvm.dll.so"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
# Where each scope's package writes its own keys.
ROOTS = {False: "HKCU", True: "HKLM"}

HELLO_SOURCE = """package hello;
public class Main {
    public static void main(String[] args) {
        System.out.println("hello: " + args.length + " arguments on " + System.getProperty("java.vm.name"));
        System.out.println("hello: user.dir = " + System.getProperty("user.dir"));
    }
}
"""


def msi_table(msi: Path, table: str) -> list:
    """A table's rows as msiinfo exports it: a dict of column to text for each row."""
    proc = subprocess.run(["msiinfo", "export", str(msi), table], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=True, timeout=60)
    lines = proc.stdout.decode("utf-8").replace("\r\n", "\n").split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


class Package(nsis.Installer):
    """What the parts share: the NSIS suite's fixture (bundles, the prefix's
    registry and paths) with wixl to build and a prefix of the MSI parts'
    own, which CTest makes afresh before them (tests/tailpack/CMakeLists.txt)."""

    builder = ("wixl", "wixl")
    shared_prefix = MSI_PREFIX

    @classmethod
    def setUpClass(cls):
        if not shutil.which("msiinfo"):
            raise unittest.SkipTest("msiinfo is not installed (scripts/setup installs msitools)")
        super().setUpClass()

    def build_msi(self, dist, out_name, *options):
        out = self.dir / out_name
        proc = tailpack("msi", dist, out, *options)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(list(self.dir.glob("*.tailpack-*")), [])
        self.printed_id = re.search(rb"upgrade id (\{[0-9A-F-]{36}\})", proc.stdout)[1].decode()
        self.product_code = re.search(rb"product code (\{[0-9A-F-]{36}\})", proc.stdout)[1].decode()
        return out

    def msiexec(self, *args):
        return nsis.wine("msiexec", list(args), timeout=600)

    def install(self, msi, *properties):
        result = self.msiexec("/i", to_windows_path(msi), "/qn", *properties)
        self.assertEqual(result.code, 0, result)

    def entries(self, name):
        """The programs-list entries named `name`, by where they are: HKCU's, HKLM's in each view."""
        found = {}
        for root, view in [("HKCU", None), ("HKLM", "/reg:64"), ("HKLM", "/reg:32")]:
            tree = nsis.registry_tree(f"{root}\\{UNINSTALL_KEY}", view or nsis.REG_VIEW) or {}
            for key, values in tree.items():
                if values.get("DisplayName") == name:
                    found[(root, view, key)] = values
        return found

    def only_entry(self, name, product_code):
        found = self.entries(name)
        self.assertEqual([key[2] for key in found], [product_code], found)
        return next(iter(found.values()))

    def user_start_menu(self) -> Path:
        return self.start_menu()

    def check_link(self, path: Path, install: str):
        """The link starts the installed launcher in the install folder without arguments."""
        self.assertTrue(path.is_file(), path)
        link = read_shell_link(path.read_bytes())
        self.assertEqual(link["target"].lower(), (install + "\\launch\\Demo.exe").lower())
        self.assertEqual(link["working_dir"].rstrip("\\").lower(), install.lower())
        self.assertEqual(link.get("arguments", ""), "")
        return link


class Tables(Package):
    """The tables of the packages, read back with msiinfo and msidump, no Wine needed."""

    part = "tables"

    def test_the_tables_the_tool_means_to_write(self):
        dist = self.bundle("dist", "Table Demo", "2.5.17-rc1", ["app.jar", "long library name.jar"])
        (dist / "app" / "Empty Folder").mkdir()
        rows = [(False, []), (True, ["--all-users", "--desktop-shortcut"])]
        for all_users, options in rows:
            with self.subTest(all_users=all_users):
                msi = self.build_msi(dist, f"table-{all_users}.msi", "--publisher", "Table & Works",
                                     "--file-association", "tptab=Table [Doc]", "--about-url",
                                     "https://example.com/t", "--menu-group", "Demo Group", *options)
                tables = subprocess.run(["msiinfo", "tables", str(msi)], stdout=subprocess.PIPE, check=True,
                                        timeout=60).stdout.decode().split()
                for table in ["File", "Component", "Directory", "Shortcut", "Registry", "Upgrade", "Icon",
                              "Property", "LaunchCondition", "RemoveFile", "CreateFolder", "CustomAction"]:
                    self.assertIn(table, tables)
                properties = {row["Property"]: row["Value"] for row in msi_table(msi, "Property")}
                self.assertEqual(properties["UpgradeCode"], self.printed_id)
                self.assertEqual(properties["ProductCode"], self.product_code)
                self.assertEqual(properties["ProductVersion"], "2.5.17")
                self.assertEqual(properties["ProductName"], "Table Demo")
                self.assertEqual(properties["Manufacturer"], "Table & Works")
                self.assertEqual(properties["ARPURLINFOABOUT"], "https://example.com/t")
                self.assertEqual(properties["ARPPRODUCTICON"], "launcher.ico")
                self.assertEqual(properties.get("ALLUSERS"), "1" if all_users else "2")
                self.assertEqual(properties.get("MSIINSTALLPERUSER"), None if all_users else "1")
                # No elevation for one user's package: the summary's word count has bit 8 set.
                summary = subprocess.run(["msiinfo", "suminfo", str(msi)], stdout=subprocess.PIPE, check=True,
                                         timeout=60).stdout.decode()
                words = int(re.search(r"^Source: (\d+)", summary, re.M)[1])
                self.assertEqual(bool(words & 8), not all_users, summary)
                self.assertIn("x64" if nsis.WIDE else "Intel", summary)

                # The upgrade rows: older versions are replaced, a newer one found and refused.
                upgrades = msi_table(msi, "Upgrade")
                self.assertEqual({row["UpgradeCode"] for row in upgrades}, {self.printed_id})
                self.assertEqual(sorted(row["ActionProperty"] for row in upgrades),
                                 ["WIX_DOWNGRADE_DETECTED", "WIX_UPGRADE_DETECTED"])
                # And a copy of the NSIS installer's, found by its record, is refused, as is a folder that
                # would split the class path.
                self.assertEqual(sorted(row["Condition"] for row in msi_table(msi, "LaunchCondition")),
                                 ['Installed OR NOT (INSTALLDIR >< ";")', "Installed OR NOT INSTALLERCOPY",
                                  "NOT WIX_DOWNGRADE_DETECTED"])
                self.assertEqual(msi_table(msi, "RegLocator")[0]["Key"], f"{UNINSTALL_KEY}\\{self.printed_id}")

                # Every file of the distribution once, each in a component of its own with a file key,
                # each name with its short name where it is not one itself.
                files = msi_table(msi, "File")
                installed = sorted(p.name for p in dist.rglob("*") if p.is_file() and p.name != "start-command.txt")
                self.assertEqual(sorted(row["FileName"].split("|")[-1] for row in files), installed)
                self.assertIn("LONGLI~1.JAR|long library name.jar", [row["FileName"] for row in files])
                components = {row["Component"]: row for row in msi_table(msi, "Component")}
                for row in files:
                    self.assertEqual(components[row["Component_"]]["KeyPath"], row["File"])
                    self.assertRegex(components[row["Component_"]]["ComponentId"], r"^\{[0-9A-F-]{36}\}$")
                self.assertEqual(len({row["Component_"] for row in files}), len(files))
                self.assertEqual(len({c["ComponentId"] for c in components.values()}), len(components))
                directories = {row["Directory"]: row for row in msi_table(msi, "Directory")}
                install_parent = directories["INSTALLDIR"]["Directory_Parent"]
                if all_users:
                    self.assertEqual(install_parent, "ProgramFiles64Folder" if nsis.WIDE else "ProgramFilesFolder")
                else:
                    self.assertEqual(directories[install_parent]["Directory_Parent"], "LocalAppDataFolder")
                    self.assertEqual(directories[install_parent]["DefaultDir"], "Programs")
                self.assertEqual(directories["INSTALLDIR"]["DefaultDir"], "TABLED~1|Table Demo")
                self.assertIn("EMPTYF~1|Empty Folder", [row["DefaultDir"] for row in directories.values()])
                # Every folder of the tree goes on uninstall, the Start menu's too.
                removed = {row["DirProperty"] for row in msi_table(msi, "RemoveFile")}
                self.assertTrue({"INSTALLDIR", "MenuGroup"} <= removed, removed)
                # All but the system's: TARGETDIR, where the install folder lies, the Start menu and
                # (for one user) Programs under it, or (for all users) the desktop.
                self.assertEqual(len(removed), len(directories) - 4, removed)

                # The shortcuts start the launcher bare in the install folder.
                launcher_key = next(row["File"] for row in files if row["FileName"] == "Demo.exe")
                shortcuts = msi_table(msi, "Shortcut")
                self.assertEqual(sorted(row["Directory_"] for row in shortcuts),
                                 sorted(["MenuGroup"] + (["DesktopFolder"] if all_users else [])))
                for row in shortcuts:
                    self.assertEqual((row["Target"], row["Arguments"], row["WkDir"]),
                                     (f"[#{launcher_key}]", "", "INSTALLDIR"))
                    self.assertEqual(row["Name"], "TABLED~1|Table Demo")

                # The registry: only the scope's own root, the description as it was written.
                registry = msi_table(msi, "Registry")
                self.assertEqual({row["Root"] for row in registry}, {"2" if all_users else "1"})
                prog_id = f"tailpack.{self.printed_id[1:9]}.tptab"
                values = {(row["Key"], row["Name"]): row["Value"] for row in registry}
                self.assertEqual(values[(f"Software\\Classes\\{prog_id}", "")], "Table [\\[]Doc[\\]]")
                self.assertEqual(values[(f"Software\\Classes\\{prog_id}\\shell\\open\\command", "")],
                                 f'"[#{launcher_key}]" "%1"')
                self.assertEqual(values[("Software\\Classes\\.tptab", "")], prog_id)

                # msidump writes each table as an .idt file, the same ones, and the streams: the files'
                # cabinet and the programs list's icon, the launcher's own images.
                dump = self.dir / f"dump-{all_users}"
                dump.mkdir()
                subprocess.run(["msidump", "-t", "-s", "-d", str(dump), str(msi)], check=True,
                               stdout=subprocess.DEVNULL, timeout=60)
                self.assertTrue({"File.idt", "Shortcut.idt", "Upgrade.idt", "Registry.idt"}
                                <= {p.name for p in dump.iterdir()})
                self.assertTrue((dump / "_Streams" / "files.cab").is_file())
                images = ico_images((dump / "_Streams" / "Icon.launcher.ico").read_bytes())
                self.assertEqual(sorted(image for *_, image in images), nsis.icon_images(nsis.LAUNCHER))

    def test_dollar_signs_reach_the_tables_as_written(self):
        # wixl reads "$" in any attribute as its own syntax: an inner class's file, a name with "$$".
        dist = self.bundle("dollars", "Ca$h $$ Demo", "1.0", ["app.jar", "Outer$Inner.jar"])
        (dist / "app" / "Ledger $$$ 2$").mkdir()
        (dist / "app" / "Ledger $$$ 2$" / "$x$.txt").write_text("dollars")
        msi = self.build_msi(dist, "dollars.msi", "--publisher", "Money$ & Co", "--file-association",
                             "tpd=$ Sheet", "--about-url", "https://example.com/$d")
        properties = {row["Property"]: row["Value"] for row in msi_table(msi, "Property")}
        self.assertEqual((properties["ProductName"], properties["Manufacturer"], properties["ARPURLINFOABOUT"]),
                         ("Ca$h $$ Demo", "Money$ & Co", "https://example.com/$d"))
        names = {row["FileName"].split("|")[-1] for row in msi_table(msi, "File")}
        self.assertTrue({"Outer$Inner.jar", "$x$.txt"} <= names, names)
        folders = {row["DefaultDir"].split("|")[-1] for row in msi_table(msi, "Directory")}
        self.assertTrue({"Ca$h $$ Demo", "Ledger $$$ 2$"} <= folders, folders)
        registry = {row["Value"] for row in msi_table(msi, "Registry")}
        self.assertIn("$ Sheet", registry)

    def test_refusals_write_nothing(self):
        dist = self.bundle("dist", "Refused", "1.0", ["app.jar"])
        deep = self.bundle("deep", "Deep", "1.0", ["app.jar"])
        (deep / "app" / ("d" * 120) / ("e" * 100)).mkdir(parents=True)
        (deep / "app" / ("d" * 120) / ("e" * 100) / "f.txt").write_text("deep")
        variable = self.bundle("variable", "Variable", "1.0", ["app.jar"])
        (variable / "app" / "$(var.x).txt").write_text("no text gives it back through wixl")
        cases = [
            ([dist, "a.exe", "--publisher", "P"], 2, b".msi"),
            ([dist, "a.msi"], 2, b"give --vendor"),
            ([dist, "a.msi", "--publisher", "P", "--app-version", "256.1"], 1, b"at most 255"),
            ([dist, "a.msi", "--publisher", "P", "--app-version", "1.2.3.4"], 1, b"fourth number"),
            ([dist, "a.msi", "--publisher", "P", "--app-name", "Two\nLines", "--folder-name", "Two"], 1,
             b"control character"),
            ([dist, "a.msi", "--publisher", "P" * 256], 1, b"255 characters"),
            ([dist, "a.msi", "--publisher", "P", "--about-url", "ftp://x"], 1, b"http"),
            ([dist, "a.msi", "--publisher", "P", "--upgrade-id", "1234"], 2, b"--upgrade-id"),
            ([dist, "a.msi", "--publisher", "P", "--wixl", str(self.dir / "none")], 1, b"cannot run"),
            ([dist, "a.msi", "--publisher", "P", "--sign-command", "false %1"], 1, b"signing command"),
            ([dist, "a.msi", "--publisher", "P", "--sign-command", "true"], 2, b"%1"),
            ([deep, "a.msi", "--publisher", "P"], 1, b"would pass the 247 characters"),
            ([dist, "a.msi", "--publisher", "P", "--menu-group", "G" * 164], 1, b"Programs\\" + b"G" * 164 + b" would"),
            ([dist, "a.msi", "--publisher", "P", "--all-users", "--menu-group", "G" * 195], 1,
             b"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + b"G" * 195 + b" would"),
            # wixl crashes on a file name outside Windows-1252; the texts may hold any.
            ([dist, "a.msi", "--publisher", "P", "--app-name", "Демо"], 1, b"Windows-1252"),
            ([dist, "a.msi", "--publisher", "Price $(USD)"], 1, b"variable"),
            ([variable, "a.msi", "--publisher", "P"], 1, b"$(var.x).txt"),
        ]
        self.assert_refusals("msi", cases)

    @unittest.skipUnless(shutil.which("osslsigncode"), "osslsigncode is not installed")
    def test_the_sign_command_signs_the_package(self):
        dist = self.bundle("dist", "Signed", "1.0", ["app.jar"])
        key, cert = self.make_certificate()
        sign = f"osslsigncode sign -certs '{cert}' -key '{key}' -in %1 -out %1.signed && mv %1.signed %1"
        msi = self.build_msi(dist, "signed.msi", "--publisher", "P", "--sign-command", sign)
        self.verify_signature(msi, cert)
        # Still a database that reads back, its signature a stream of it.
        streams = subprocess.run(["msiinfo", "streams", str(msi)], stdout=subprocess.PIPE, check=True,
                                 timeout=60).stdout
        self.assertIn(b"DigitalSignature", streams)
        self.assertEqual({row["Property"]: row["Value"] for row in msi_table(msi, "Property")}["ProductCode"],
                         self.product_code)


class Lifecycle(Package):
    part = "lifecycle"

    def test_install_start_upgrade_refuse_and_uninstall_for_one_user(self):
        first = self.bundle("dist1", "MSI Demo", "1.0", ["app.jar", "old.jar"], ["-Dp=100% & more"])
        options = ["--publisher", "Demo Works", "--file-association", "tpmsi=MSI Document", "--about-url",
                   "https://example.com/demo"]
        v10 = self.build_msi(first, "msi-demo-1.0.msi", *options)
        v10_code = self.product_code
        key = nsis.upgrade_id("Demo Works", "MSI Demo")
        self.assertEqual(self.printed_id, key)
        second = self.bundle("dist2", "MSI Demo", "1.1", ["app.jar"], ["-Dv=2"])
        v11 = self.build_msi(second, "msi-demo-1.1.msi", *options)
        v11_code = self.product_code
        self.assertNotEqual(v10_code, v11_code)
        install = self.user_programs() + "\\MSI Demo"
        folder = nsis.find_in_prefix(install)
        link_path = self.user_start_menu() / "MSI Demo.lnk"
        classes = "Software\\Classes"
        prog_id = f"tailpack.{key[1:9]}.tpmsi"

        # A copy that the NSIS installer recorded under the same id is refused: both would own the folder.
        record = f"HKCU\\{UNINSTALL_KEY}\\{key}"
        added = nsis.wine("reg", ["add", record, "/v", "InstallLocation", "/d", install, "/f"])
        self.assertEqual(added.code, 0, added)
        refused = self.msiexec("/i", to_windows_path(v10), "/qn")
        self.assertNotEqual(refused.code, 0, refused)
        self.assertFalse(folder.exists())
        self.assertEqual(self.entries("MSI Demo"), {})
        nsis.wine("reg", ["delete", record, "/f"])
        # So is a folder given on the command line that holds the class path's separator, as the NSIS
        # installer refuses it: the launcher could not find its files there.
        split = self.user_programs() + "\\MSI;Demo"
        refused = self.msiexec("/i", to_windows_path(v10), "/qn", f"INSTALLDIR={split}")
        self.assertNotEqual(refused.code, 0, refused)
        self.assertFalse(nsis.find_in_prefix(split).exists())
        self.assertEqual(self.entries("MSI Demo"), {})

        self.install(v10)
        self.assertEqual(self.installed_files(folder), self.distribution_files(first))
        for relative in self.distribution_files(first):
            if (first / relative).is_file():
                self.assertEqual((folder / relative).read_bytes(), (first / relative).read_bytes(), relative)
        entry = self.only_entry("MSI Demo", v10_code)
        self.assertEqual((entry["DisplayVersion"], entry["Publisher"], entry["URLInfoAbout"]),
                         ("1.0.0", "Demo Works", "https://example.com/demo"))
        self.assertEqual(entry["InstallLocation"].rstrip("\\"), install)
        self.assertEqual((entry["NoModify"], entry["NoRepair"]), (1, 1))
        link = self.check_link(link_path, install)
        result = self.start_as_the_shortcut_would(link)
        self.assertIn(f"[TestVM] option 0 = -Djava.class.path={install}\\app\\app.jar;{install}\\app\\old.jar "
                      "(extraInfo null)", result.lines)
        self.assertIn("[TestVM] option 1 = -Dp=100% & more (extraInfo null)", result.lines)
        self.assertIn(f"[TestVM] current directory at creation: {install}", result.lines)
        file_type = nsis.registry_tree(f"HKCU\\{classes}\\{prog_id}")
        self.assertEqual(file_type[""]["@"], "MSI Document")
        self.assertEqual(file_type["DefaultIcon"]["@"], install + "\\launch\\Demo.exe,0")
        self.assertEqual(file_type["shell\\open\\command"]["@"], f'"{install}\\launch\\Demo.exe" "%1"')
        self.assertEqual(nsis.registry_values(f"HKCU\\{classes}\\.tpmsi")["@"], prog_id)
        # Nothing where only an all-users install writes, as Windows installs this package.
        self.assertIsNone(nsis.registry_values(f"HKLM\\{classes}\\{prog_id}"))
        self.assertIsNone(nsis.registry_values(f"HKLM\\Software\\tailpack\\{key}"))
        for program_files in ["C:\\Program Files\\MSI Demo", "C:\\Program Files (x86)\\MSI Demo"]:
            self.assertFalse(nsis.find_in_prefix(program_files).exists(), program_files)

        # 1.1 replaces it in place: its files, one entry, the shortcut and the association still there.
        self.install(v11)
        self.assertEqual(self.installed_files(folder), self.distribution_files(second))
        entry = self.only_entry("MSI Demo", v11_code)
        self.assertEqual(entry["DisplayVersion"], "1.1.0")
        result = self.start_as_the_shortcut_would(self.check_link(link_path, install))
        self.assertIn(f"[TestVM] option 0 = -Djava.class.path={install}\\app\\app.jar (extraInfo null)", result.lines)
        self.assertIn("[TestVM] option 1 = -Dv=2 (extraInfo null)", result.lines)
        self.assertEqual(nsis.registry_values(f"HKCU\\{classes}\\.tpmsi")["@"], prog_id)

        # 1.0 over it is refused and changes nothing.
        refused = self.msiexec("/i", to_windows_path(v10), "/qn")
        self.assertNotEqual(refused.code, 0, refused)
        self.assertEqual(self.only_entry("MSI Demo", v11_code)["DisplayVersion"], "1.1.0")
        self.assertEqual(self.installed_files(folder), self.distribution_files(second))

        # Removed by its product code: no file, key or link stays.
        neighbour = nsis.find_in_prefix(self.user_programs()) / "MSI Demo Data" / "keep.txt"
        neighbour.parent.mkdir(parents=True)
        neighbour.write_text("the user's own")
        # A copy that the NSIS installer put in another folder since is no reason to keep this one.
        added = nsis.wine("reg", ["add", record, "/v", "InstallLocation", "/d", install + " Copy", "/f"])
        self.assertEqual(added.code, 0, added)
        result = self.msiexec("/x", v11_code, "/qn")
        nsis.wine("reg", ["delete", record, "/f"])
        self.assertEqual(result.code, 0, result)
        self.assertFalse(folder.exists())
        self.assertFalse(link_path.exists())
        self.assertEqual(self.entries("MSI Demo"), {})
        for gone in [f"HKCU\\{classes}\\{prog_id}", f"HKCU\\{classes}\\.tpmsi", f"HKCU\\Software\\tailpack\\{key}"]:
            self.assertIsNone(nsis.registry_values(gone), gone)
        self.assertEqual(neighbour.read_text(), "the user's own")

    def test_a_build_of_the_same_version_replaces_the_installed_one(self):
        # Both are ProductVersion 3.0.0, each with a product code of its own: a candidate after the
        # first, or one version made again with a fix. The second's files replace the first's, the
        # file it lacks gone and the one it moved only where it moved to.
        first = self.bundle("rc1", "Same Demo", "3.0-rc1", ["app.jar", "old.jar"])
        (first / "app" / "notes").mkdir()
        (first / "app" / "notes" / "moved.txt").write_text("where 3.0-rc1 had it")
        second = self.bundle("rc2", "Same Demo", "3.0-rc2", ["app.jar"])
        (second / "moved.txt").write_text("where 3.0-rc2 has it")
        rc1 = self.build_msi(first, "same-rc1.msi", "--publisher", "P")
        rc2 = self.build_msi(second, "same-rc2.msi", "--publisher", "P")
        rc2_code = self.product_code
        install = self.user_programs() + "\\Same Demo"
        folder = nsis.find_in_prefix(install)
        self.install(rc1)
        self.install(rc2)
        self.assertEqual(self.only_entry("Same Demo", rc2_code)["DisplayVersion"], "3.0.0")
        self.assertEqual(self.installed_files(folder), self.distribution_files(second))
        self.assertEqual((folder / "moved.txt").read_text(), "where 3.0-rc2 has it")
        result = self.start_as_the_shortcut_would(self.check_link(self.user_start_menu() / "Same Demo.lnk", install))
        self.assertIn(f"[TestVM] option 0 = -Djava.class.path={install}\\app\\app.jar (extraInfo null)", result.lines)
        result = self.msiexec("/x", rc2_code, "/qn")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(folder.exists())
        self.assertEqual(self.entries("Same Demo"), {})

    def test_names_with_markup_brackets_and_letters_beyond_ascii(self):
        name = 'Zoë "Q" & <b> [INSTALLDIR] {x}'
        publisher = "Cœur & Zoë € [P]"
        dist = self.bundle("names", name, "3.1", ["app.jar"])
        msi = self.build_msi(dist, "names.msi", "--publisher", publisher, "--file-association",
                             "tpname=" + publisher)
        self.install(msi)
        install = self.user_programs() + '\\Zoë "Q" & <b> [INSTALLDIR] {x}'.replace('"', "").replace("<", "")\
            .replace(">", "")
        entry = self.only_entry(name, self.product_code)
        self.assertEqual((entry["Publisher"], entry["DisplayVersion"]), (publisher, "3.1.0"))
        self.assertEqual(entry["InstallLocation"].rstrip("\\"), install)
        link = self.check_link(self.user_start_menu() / f"{install.rsplit(chr(92), 1)[1]}.lnk", install)
        self.assertEqual(link["name"], name)
        self.start_as_the_shortcut_would(link)
        prog_id = f"tailpack.{self.printed_id[1:9]}.tpname"
        self.assertEqual(nsis.registry_values(f"HKCU\\Software\\Classes\\{prog_id}")["@"], publisher)
        result = self.msiexec("/x", self.product_code, "/qn")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(nsis.find_in_prefix(install).exists())
        self.assertEqual(self.entries(name), {})

    def test_a_downgrade_when_asked_and_for_all_users(self):
        dist10 = self.bundle("all10", "All Demo", "1.0", ["app.jar"])
        dist11 = self.bundle("all11", "All Demo", "1.1", ["app.jar"])
        license = self.write("license.txt", "Terms of All Demo: ü\n".encode())
        options = ["--publisher", "P", "--all-users", "--desktop-shortcut", "--menu-group", "All Group",
                   "--license-file", license]
        v11 = self.build_msi(dist11, "all-1.1.msi", *options)
        v11_code = self.product_code
        back = self.build_msi(dist10, "all-1.0.msi", *options, "--allow-downgrade")
        back_code = self.product_code
        install = ("C:\\Program Files\\All Demo" if nsis.WIDE else "C:\\Program Files (x86)\\All Demo")
        folder = nsis.find_in_prefix(install)
        self.install(v11)
        # The license beside the application, as UTF-8 with its byte order mark.
        self.assertEqual(self.installed_files(folder), sorted(self.distribution_files(dist11) + ["license.txt"]))
        self.assertEqual((folder / "license.txt").read_bytes(), b"\xef\xbb\xbf" + license.read_bytes())
        self.assertEqual(self.only_entry("All Demo", v11_code)["InstallLocation"].rstrip("\\"), install)
        self.assertIsNotNone(nsis.registry_values(f"HKLM\\Software\\tailpack\\{self.printed_id}"))
        self.assertIsNone(nsis.registry_values(f"HKCU\\Software\\tailpack\\{self.printed_id}"))
        # Windows puts these in the common Start menu and desktop; Wine in the user's.
        links = []
        for menu in [nsis.find_in_prefix("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"),
                     self.user_start_menu()]:
            links += [p for p in [menu / "All Group" / "All Demo.lnk"] if p.exists()]
        for desktop in [nsis.find_in_prefix("C:\\users\\Public\\Desktop"),
                        nsis.find_in_prefix(f"C:\\users\\{self.user_start_menu().parts[-7]}\\Desktop")]:
            links += [p for p in [desktop / "All Demo.lnk"] if p.exists()]
        self.assertEqual(len(links), 2, links)
        for path in links:
            self.start_as_the_shortcut_would(self.check_link(path, install))

        # Allowed to downgrade, 1.0 replaces 1.1.
        self.install(back)
        self.assertEqual(self.only_entry("All Demo", back_code)["DisplayVersion"], "1.0.0")
        result = self.msiexec("/x", back_code, "/qn")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(folder.exists())
        for path in links:
            self.assertFalse(path.exists(), path)
            self.assertFalse(path.parent.name == "All Group" and path.parent.exists(), path.parent)
        self.assertEqual(self.entries("All Demo"), {})
        self.assertIsNone(nsis.registry_values(f"HKLM\\Software\\tailpack\\{self.printed_id}"))


@unittest.skipUnless(BRIDGE.exists(), "the HotSpot bridge is not built")
class HotSpot(Package):
    """The installed shortcut's target, started bare, runs a real HotSpot through the bridge. The
    package installs a runtime folder with only the bridge; the Linux runtime's lib and conf are
    linked in after, and out again before the uninstall, so that no whole runtime is packed."""

    part = "hotspot"

    def test_the_shortcuts_target_starts_the_application_on_hotspot(self):
        compile_jars({"hello/Main.java": HELLO_SOURCE}, self.dir / "jars", {"hello.jar": "hello"})
        runtime = stand_in_runtime(self.dir / "runtime", "bin/server/jvm.dll", BRIDGE.read_bytes())
        dist = self.dir / "dist"
        proc = tailpack("bundle", nsis.LAUNCHER, dist, "--runtime", runtime, "--jar", self.dir / "jars" / "hello.jar",
                        "--main-class", "hello.Main", "--app-name", "HotSpot Demo", "--app-version", "1.0",
                        "--launcher-name", "Demo.exe", "--log", "none")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        runtime_folder = next(p.name for p in dist.iterdir() if p.name.startswith("rt-"))
        msi = self.build_msi(dist, "hotspot.msi", "--publisher", "P")
        self.install(msi)
        install = self.user_programs() + "\\HotSpot Demo"
        folder = nsis.find_in_prefix(install)
        installed_runtime = folder / runtime_folder
        make_runtime_folder(installed_runtime, bridge=BRIDGE)
        try:
            link = self.check_link(self.user_start_menu() / "HotSpot Demo.lnk", install)
            result = run_wine_to_files(link["target"], [], cwd=nsis.unix_path(link["working_dir"]),
                                       env={"LAUNCHER_WINEPREFIX": str(nsis.PREFIX)})
            self.assertEqual(result.code, 0, result)
            lines = [line for line in tool_lines(result.raw_stdout) if line.startswith("hello: ")]
            self.assertEqual(len(lines), 2, result)
            self.assertRegex(lines[0], r"^hello: 0 arguments on OpenJDK .*VM$")
            self.assertEqual(lines[1], f"hello: user.dir = {folder.resolve()}")
        finally:
            (installed_runtime / "conf").unlink()
            shutil.rmtree(installed_runtime / "lib")
        result = self.msiexec("/x", self.product_code, "/qn")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(folder.exists())


if __name__ == "__main__":
    unittest.main()
