"""The launch sequence as the built launchers run it: tail, folders, selection
and the no-main-class ending, shared by the Linux and the Windows runs."""

import shutil
import tempfile
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import NO_CLASS, Fixture, field_lines, prefix_length, prefixes, strip_prefixes, tail_bytes

FULL_FIELDS = ["Demo App", "2.1", "17", "", "700", "AB" * 550, "1", "temp_user", "/S", "0"]



class LaunchSequenceCases:
    """Mixed into a Fixture with LinuxLauncherRuns or WindowsLauncherRuns."""

    def folder_lines(self, exe, tool):
        return [f"[Launcher] ExePath is {self.arg0(exe)}", f"[Launcher] Master dir from exe path is {tool}",
                f"[Launcher] Master folder is {tool}"]

    def test_start_file_is_read_after_the_master_folder(self):
        exe = self.place(f"Tool/launch/{self.name}", tail_bytes())
        start = ["-Dh=<APPDIR>", " -cp ", "lib/*", "Main"]
        self.write("Tool/BrindleApps/StartArguments", b"\xef\xbb\xbf" + "\r\n\n".join(start).encode())
        result = self.run_launcher(exe, ["own"])
        self.assertEqual(result.code, 1, result)
        tool = self.native(self.dir / "Tool")
        start_file = f"{tool}{self.sep}BrindleApps{self.sep}StartArguments"
        self.assertEqual(result.lines[:3], ["----- Starting Launcher -----", f"[Launcher]\t Arg[0]={self.arg0(exe)}",
                                            "[Launcher]\t Arg[1]=own"])
        self.assertEqual(result.lines[14:], [
            *self.folder_lines(exe, tool),
            f"[Launcher] Start arguments from {start_file}",
            *(f"[Launcher]\t StartArg[{i}]={a}" for i, a in enumerate(start)),
            "No JRE name override!",
            "[Launcher] JRE name is is ",
            f"[Launcher] [ERROR] No JRE runtime found in {tool}",
        ])

    def test_an_unusable_start_file_ends_the_launch_with_one_line(self):
        exe = self.place(f"Tool/launch/{self.name}", tail_bytes())
        self.mkdir("Tool/rt-std-8-full")
        tool = self.native(self.dir / "Tool")
        start_file = f"{tool}{self.sep}BrindleApps{self.sep}StartArguments"
        cases = [
            ("not UTF-8", b"Main\n-Dx=caf\xe9\n", f"{start_file}: line 2 is not UTF-8"),
            ("a NUL", b"-cp\r\na\x00b\r\n", f"{start_file}: line 2 holds a NUL byte"),
            ("a line too long", b"M" * 40000, f"{start_file}: line 1 is longer than 32767 bytes"),
            ("a folder in its place", None, None),
        ]
        for what, content, error in cases:
            with self.subTest(what):
                if content is None:
                    (self.dir / "Tool/BrindleApps/StartArguments").unlink()
                    self.mkdir("Tool/BrindleApps/StartArguments")
                    line = f"[Launcher] [ERROR] Cannot read the start arguments file {start_file}"
                else:
                    self.write("Tool/BrindleApps/StartArguments", content)
                    line = f"[Launcher] [ERROR] Start arguments file {error}"
                result = self.run_launcher(exe, ["Main"])
                self.assertEqual(result.code, 1, result)
                self.assertEqual(result.lines[-3:], [*self.folder_lines(exe, tool)[1:], line])

    def test_log_targets(self):
        exe = self.place(f"Tool/launch/{self.name}", tail_bytes())
        tool = self.native(self.dir / "Tool")
        last = f"[Launcher] [ERROR] No JRE runtime found in {tool}"
        log_file = self.dir / "Tool" / "logs" / "run.log"
        for setting in ("stderr", "none", "logs/run.log", "logs/run.log"):
            with self.subTest(setting):
                self.write("Tool/BrindleApps/LogTarget", setting.encode() + b"\n")
                result = self.run_launcher(exe, ["Main"])
                self.assertEqual(result.code, 1, result)
                self.assertEqual(result.stdout, b"")
                errors = strip_prefixes(result.stderr.replace(b"\r\n", b"\n"))
                if setting == "stderr":
                    self.assertEqual(errors[0], "----- Starting Launcher -----")
                    self.assertEqual(errors[-1], last)
                else:
                    self.assertEqual(errors, [])
        logged = strip_prefixes(log_file.read_bytes().replace(b"\r\n", b"\n"))
        self.assertEqual(logged.count("----- Starting Launcher -----"), 2, "appended launch after launch")
        self.assertEqual(logged[-1], last)
        # An absolute file written with forward slashes is taken where it is
        # (Windows: "Z:/..." as the system takes it), not below the master folder.
        elsewhere = self.dir / "elsewhere" / "run.log"
        self.write("Tool/BrindleApps/LogTarget", self.native(elsewhere).replace("\\", "/").encode())
        result = self.run_launcher(exe, ["Main"])
        self.assertEqual((result.code, result.stdout), (1, b""), result)
        self.assertEqual(strip_prefixes(elsewhere.read_bytes().replace(b"\r\n", b"\n"))[-1], last)
        # An unwritable target never stops the launch: it goes on without a log.
        self.write("Tool/BrindleApps/LogTarget", b"logs")
        result = self.run_launcher(exe, ["Main"])
        self.assertEqual((result.code, result.stdout), (1, b""), result)

    def test_launches_side_by_side_share_one_log_file(self):
        """Launches that run at once append to one log file: no line is lost,
        none is cut or interleaved with another launch's (the longest, over
        4 KiB, more than a pipe or the C runtime's buffer takes in one piece),
        and on Windows each ends in CR LF, as on its standard output."""
        exe = self.place(f"Tool/jre/bin/{self.name}", tail_bytes())
        self.write("Tool/BrindleApps/LogTarget", b"logs/run.log\n")
        log_file = self.dir / "Tool" / "logs" / "run.log"
        args = [f"-Dlong={'L' * 6000}", *(f"-Dk{i}=v{i}" for i in range(40))]
        end = b"\r\n" if self.sep == "\\" else b"\n"

        def logged_lines():
            content = log_file.read_bytes()
            self.assertTrue(content.endswith(end), content[-100:])
            lines = content[:-len(end)].split(end)
            for line in lines:
                self.assertNotIn(b"\n", line)
                self.assertNotIn(b"\r", line)
                self.assertTrue(prefix_length(line) or line == NO_CLASS.encode(), line[:100])
            return strip_prefixes(b"\n".join(lines) + b"\n")

        result = self.run_launcher(exe, args)
        self.assertEqual((result.code, result.stdout), (1, b""), result)
        alone = logged_lines()
        self.assertEqual(alone[-1], NO_CLASS)
        log_file.unlink()
        launches = 30
        with ThreadPoolExecutor(max_workers=launches) as pool:
            codes = list(pool.map(lambda _: self.run_launcher(exe, args).code, range(launches)))
        self.assertEqual(codes, [1] * launches)
        together = logged_lines()
        self.assertEqual(len(together), launches * len(alone))
        self.assertEqual(Counter(together), Counter({line: launches * n for line, n in Counter(alone).items()}))

    def test_no_tail_refuses_to_start(self):
        exe = self.place(f"Tool/launch/{self.name}", None)
        result = self.run_launcher(exe, ["Main"])
        self.assertEqual(result.code, 1, result)
        a0 = self.arg0(exe)
        self.assertEqual(result.lines, [
            "----- Starting Launcher -----",
            f"[Launcher]\t Arg[0]={a0}",
            "[Launcher]\t Arg[1]=Main",
            "Could not find marker: Tail",
        ])

    def test_tail_only_logs_ten_empty_fields_and_the_folders(self):
        exe = self.place(f"Tool/launch/{self.name}", tail_bytes())
        self.mkdir("Tool/rt-std-8-full")
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        tool = self.native(self.dir / "Tool")
        self.assertEqual(result.lines, [
            "----- Starting Launcher -----",
            f"[Launcher]\t Arg[0]={self.arg0(exe)}",
            "[Launcher] Found tail marker",
            *field_lines([""] * 10),
            f"[Launcher] ExePath is {self.arg0(exe)}",
            f"[Launcher] Master dir from exe path is {tool}",
            f"[Launcher] Master folder is {tool}",
            "No JRE name override!",
            "[Launcher] JRE name is is ",
            f"[Launcher] [ERROR] No JRE runtime found in {tool}",
        ])
        # The banner is the first line and shows 0.
        self.assertEqual(prefixes(result.stdout)[0], 0)

    def test_full_tail_override_and_selection(self):
        exe = self.place(f"Tool/launch/{self.name}", tail_bytes(FULL_FIELDS, ["D", "1", "/REPAIR", "/REINSTALL"], 5))
        for folder in ["rt-std-8-full", "rt-std-17-full", "rt-std-17-lite", "rt-std-21", "rt-std-21-full.plugin",
                       "rt-gpu-21-full", "BrindleApps"]:
            self.mkdir(f"Tool/{folder}")
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        result = self.run_launcher(exe, ["-Xmx256m", "-cp", "app.jar;lib/util.jar"])
        self.assertEqual(result.code, 1, result)
        tool = self.native(self.dir / "Tool")
        self.assertEqual(result.lines[:5], [
            "----- Starting Launcher -----",
            f"[Launcher]\t Arg[0]={self.arg0(exe)}",
            "[Launcher]\t Arg[1]=-Xmx256m",
            "[Launcher]\t Arg[2]=-cp",
            "[Launcher]\t Arg[3]=app.jar;lib/util.jar",
        ])
        self.assertEqual(result.lines[5:16], ["[Launcher] Found tail marker", *field_lines(FULL_FIELDS)])
        tail = result.lines[16:]
        self.assertEqual(tail[:5], [
            f"[Launcher] ExePath is {self.arg0(exe)}",
            f"[Launcher] Master dir from exe path is {tool}",
            f"[Launcher] Master folder is {tool}",
            "JRE name overridden to std",
            "[Launcher] JRE name is is std",
        ])
        # The listing order is the file system's: compare the selection lines as a set,
        # and check that the winner is the first version-17 folder listed.
        selection = tail[5:-3]
        matches = {line for line in selection if " matches " in line}
        self.assertEqual(matches, {
            "[PickFolder] Folder rt-std-8-full matches std with version 8",
            "[PickFolder] Folder rt-std-17-full matches std with version 17",
            "[PickFolder] Folder rt-std-17-lite matches std with version 17",
            "[PickFolder] Folder rt-std-21 matches std with version -1",
        })
        first17 = next(line for line in selection if "version 17" in line).split()[2]
        self.assertIn(f"[PickFolder] Set latest to 17 {first17}", selection)
        self.assertEqual(tail[-3:], [
            f"[Launcher] Located existing JRE runtime = {first17}",
            f"[Launcher] JRE path is {tool}{self.sep}{first17}",
            NO_CLASS,
        ])

    def test_done_when_layout_picks_version_17(self):
        exe = self.place(f"Tool/{self.name}", tail_bytes(["Demo"]))
        self.mkdir("rt-std-8-full")
        self.mkdir("rt-std-17-full")
        self.write("BrindleApps/JreNameOverride", b"std")
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        master = self.native(self.dir)
        self.assertIn("[PickFolder] Set latest to 17 rt-std-17-full", result.lines)
        self.assertEqual(result.lines[-2:], [f"[Launcher] JRE path is {master}{self.sep}rt-std-17-full", NO_CLASS])

    def test_bin_branch_reads_no_override(self):
        exe = self.place(f"Tool/jre/bin/{self.name}", tail_bytes(["Demo"]))
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        self.mkdir("Tool/rt-std-17-full")
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        tool = self.native(self.dir / "Tool")
        self.assertEqual(result.lines[-6:], [
            f"[Launcher] ExePath is {self.arg0(exe)}",
            f"[Launcher] Master dir from exe path is {tool}",
            f"[Launcher] Master folder is {tool}",
            f"[Launcher] Located existing bin JRE runtime = {tool}{self.sep}jre",
            f"[Launcher] JRE path is {tool}{self.sep}jre",
            NO_CLASS,
        ])

    def test_bin_rule_only_in_a_runtimes_bin(self):
        """The runtime above the launcher's folder only when that folder is
        named bin (in any case on Windows) and the runtime holds its VM
        library; elsewhere the master folder's listing, which passes over
        files named like a runtime."""
        windows = self.sep == "\\"
        layouts = [
            # name, launcher, VM libraries (runtime folders), folders, files, bin runtime, master, picked
            ("install folder below a bin folder", "tools/bin/Demo/launch", ["tools/bin/Demo/rt--17-full"], [], [],
             None, "tools/bin/Demo", "rt--17-full"),
            ("bin folder without a VM library", "Tool/jre/bin", [], ["Tool/jre/x--3-y"], [], None, "Tool/jre",
             "x--3-y"),
            ("BIN folder of a runtime", "Tool/jre/BIN", ["Tool/jre"], ["Tool/jre/x--3-y"], [],
             "Tool/jre" if windows else None, "Tool" if windows else "Tool/jre", None if windows else "x--3-y"),
            ("file named like a runtime", "Tool/launch", [], ["Tool/rt--17-full"], ["Tool/rt--18-full.zip"], None,
             "Tool", "rt--17-full"),
        ]
        for name, folder, libraries, folders, files, bin_runtime, master, picked in layouts:
            with self.subTest(name):
                self.dir = Path(tempfile.mkdtemp(prefix="launcher-it-"))
                self.addCleanup(shutil.rmtree, self.dir, True)
                exe = self.place_launcher(self.launcher, f"{folder}/{self.name}", tail_bytes())
                for runtime in libraries:
                    self.write(f"{runtime}/{self.vm_library}")
                for path in folders:
                    self.mkdir(path)
                for path in files:
                    self.write(path, b"PK")
                result = self.run_launcher(exe)
                self.assertEqual(result.code, 1, result)
                self.assertIn(f"[Launcher] Master folder is {self.native(self.dir / master)}", result.lines)
                if bin_runtime is not None:
                    runtime = self.native(self.dir / bin_runtime)
                    self.assertEqual(result.lines[-3:], [f"[Launcher] Located existing bin JRE runtime = {runtime}",
                                                         f"[Launcher] JRE path is {runtime}", NO_CLASS])
                else:
                    runtime = f"{self.native(self.dir / master)}{self.sep}{picked}"
                    self.assertEqual(result.lines[-3:], [f"[Launcher] Located existing JRE runtime = {picked}",
                                                         f"[Launcher] JRE path is {runtime}", NO_CLASS])
                for path in files:
                    self.assertNotIn(Path(path).name.encode(), result.stdout)

    def test_capitalised_bin_is_not_a_bin_folder(self):
        exe = self.place(f"Tool/jre/BIN/{self.name}", tail_bytes())
        self.mkdir("Tool/jre/x--3-y")
        result = self.run_launcher(exe)
        jre = self.native(self.dir / "Tool" / "jre")
        self.assertIn(f"[Launcher] Master folder is {jre}", result.lines)
        self.assertEqual(result.lines[-2:], [f"[Launcher] JRE path is {jre}{self.sep}x--3-y", NO_CLASS])

    def test_no_class_line_has_no_prefix_and_is_last(self):
        exe = self.place(f"Tool/jre/bin/{self.name}", tail_bytes())
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1)
        self.assertTrue(result.stdout.endswith(b"\n" + NO_CLASS.encode() + b"\n"), result.stdout[-200:])

    def test_field_shift_warning_comes_before_the_field_lines(self):
        fields = ["N" * 1023, "shifted"]
        exe = self.place(f"Tool/jre/bin/{self.name}", tail_bytes(fields))
        result = self.run_launcher(exe)
        i = result.lines.index("[Launcher] Found tail marker")
        self.assertEqual(result.lines[i + 1], f"***WARNING - STRING TOO LONG FOR ALLOC 1023>1024! (READSTRING) [{'N' * 1023}]")
        self.assertEqual(result.lines[i + 2:i + 12], field_lines(["N" * 1023, "", "shifted"]))
