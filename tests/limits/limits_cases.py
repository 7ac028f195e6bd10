"""Inputs far beyond every capacity the launcher names, shared by the Linux
and the Windows runs. Each must give the documented result or a clear error
line, and exit 1 (no main class, no runtime, or no VM library in these
fixtures); none may crash."""

import os

from harness import CAPACITIES, NO_CLASS, field_lines, tail_bytes


def read_fields(data: bytes):
    """The ten fields after the marker, read one byte at a time as the format
    describes: (values, warnings)."""
    values, warnings, at = [], [], 0
    for capacity in CAPACITIES:
        value = bytearray()
        while at < len(data):
            byte = data[at]
            at += 1
            if byte == 0:
                break
            value.append(byte)
            if len(value) == capacity - 1:
                warnings.append(f"***WARNING - STRING TOO LONG FOR ALLOC {len(value)}>{capacity}! (READSTRING) "
                                f"[{value.decode('latin-1')}]")
                break
        values.append(value.decode("latin-1"))
    return values, warnings



class LimitCases:
    """Mixed into a Fixture with LinuxLauncherRuns or WindowsLauncherRuns."""

    longest_command_line = None  # characters a command line can carry
    longest_argument = None  # characters one argument can carry

    def place(self, relative, tail=None):
        return super().place(relative, tail_bytes() if tail is None else tail)

    def start_lines(self, exe, args):
        return ["----- Starting Launcher -----",
                *(f"[Launcher]\t Arg[{i}]={a}" for i, a in enumerate([self.native(exe), *args])),
                "[Launcher] Found tail marker", *field_lines([""] * 10)]

    def bin_lines(self, exe):
        """The folder lines of a launcher in Tool/jre/bin."""
        tool = self.native(self.dir / "Tool")
        return [f"[Launcher] ExePath is {self.native(exe)}",
                f"[Launcher] Master dir from exe path is {tool}",
                f"[Launcher] Master folder is {tool}",
                f"[Launcher] Located existing bin JRE runtime = {tool}{self.sep}jre",
                f"[Launcher] JRE path is {tool}{self.sep}jre"]

    def assert_primary_thread(self, exe, args):
        """Runs a launcher in a bin folder whose runtime's VM library is an
        empty file, which does not load: every argument is logged and the
        launch ends with 1."""
        result = self.run_launcher(exe, args)
        expected = self.start_lines(exe, args) + self.bin_lines(exe)
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[:len(expected)], expected)
        return result

    def test_5000_application_arguments(self):
        exe = self.place(f"Tool/jre/bin/{self.name}")
        args = ["Main", *(str(i) for i in range(5000))]
        self.assertLess(sum(len(a) + 1 for a in args), self.longest_command_line)
        self.assert_primary_thread(exe, args)

    def test_2000_jvm_options(self):
        exe = self.place(f"Tool/jre/bin/{self.name}")
        args = [*(f"-Dk{i}=v" for i in range(2000)), "Main"]
        self.assert_primary_thread(exe, args)

    def test_start_file_of_1_mib(self):
        """A start file as large as the launcher reads, one short JVM option
        a line (349,523 of them) and the main class: each argument is logged
        once and in order, and the launch goes on to the VM library (an empty
        file here, so 1). Its time is a figure of scripts/bench; the
        timeout only stops a launcher that takes minutes, as one that
        searched the file's arguments for each option did."""
        exe = self.place(f"Tool/jre/bin/{self.name}")
        count = (1024 * 1024 - len(b"Main\n")) // 3
        self.write("Tool/BrindleApps/StartArguments", b"-D\n" * count + b"Main\n")
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result.lines[-10:])
        arguments = [line for line in result.lines if line.startswith("[Launcher]\t StartArg[")]
        self.assertEqual(len(arguments), count + 1)
        self.assertEqual(arguments[-2:], [f"[Launcher]\t StartArg[{count - 1}]=-D", f"[Launcher]\t StartArg[{count}]=Main"])
        self.assertEqual(result.lines[-2:], ["[Extractor] [SEVERE] Unable to load existing JVM dll.",
                                             "[JNILaunch] [ERROR] Unable to load JRE library!"])

    def test_longest_class_path_value(self):
        """No system passes 200,000 characters in one argument (Linux stops at
        128 KiB, Windows at 32,767 for the whole command line): the longest
        value the system can pass; the in-process test takes 200,000."""
        length = min(200_000, self.longest_argument)
        # The target's class-path separator: ":" on Linux, ";" on Windows.
        value = (":" if self.sep == "/" else ";").join(
            f"lib{self.sep}part{i:06}.jar" for i in range(length // 19 + 1))[:length]
        exe = self.place(f"Tool/jre/bin/{self.name}")
        self.assert_primary_thread(exe, ["-cp", value, "Main"])

    def test_tail_fields_at_their_longest_whole_value(self):
        values = [chr(ord("a") + i) * (capacity - 2) for i, capacity in enumerate(CAPACITIES)]
        exe = self.place(f"Tool/jre/bin/{self.name}", tail_bytes(values))
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        i = result.lines.index("[Launcher] Found tail marker")
        self.assertEqual(result.lines[i + 1:i + 11], field_lines(values))
        self.assertEqual(result.lines[-1], NO_CLASS)

    def check_tail(self, strings, expected_values=None):
        exe = self.place(f"Tool/jre/bin/{self.name}", tail_bytes(strings))
        values, warnings = read_fields(tail_bytes(strings)[128:])
        if expected_values is not None:
            self.assertEqual(values[:len(expected_values)], expected_values)
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        i = result.lines.index("[Launcher] Found tail marker")
        self.assertEqual(result.lines[i + 1:i + 1 + len(warnings) + 10], warnings + field_lines(values))
        self.assertEqual(result.lines[-1], NO_CLASS)

    def test_tail_fields_one_past_their_longest_whole_value(self):
        # Each value fills its read: the warning, and its terminator reads as the next (empty) field.
        strings = [chr(ord("a") + i) * (capacity - 1) for i, capacity in enumerate(CAPACITIES)]
        self.check_tail(strings, ["a" * 1023, "", "b" * 1023, "", "c" * 1023])

    def test_tail_fields_far_past_their_capacity(self):
        strings = [chr(ord("a") + i) * (capacity * 3) for i, capacity in enumerate(CAPACITIES)]
        self.check_tail(strings, ["a" * 1023, "a" * 1023, "a" * 1023, "aaa", "b" * 1023])

    def test_runtime_name_of_1000_characters(self):
        exe = self.place(f"Tool/launch/{self.name}")
        self.write("Tool/BrindleApps/JreNameOverride", b"r" * 1000)
        self.mkdir("Tool/x--7-y")
        result = self.run_launcher(exe)
        tool = self.native(self.dir / "Tool")
        name = "r" * 499
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[-4:], [
            f"***WARNING - STRING TOO LONG FOR ALLOC 499>500! (READSTRING) [{name}]",
            f"JRE name overridden to {name}",
            f"[Launcher] JRE name is is {name}",
            f"[Launcher] [ERROR] No JRE runtime found in {tool}",
        ])

    def test_runtime_name_as_long_as_a_folder_name_allows(self):
        name = "n" * 250
        folder = f"r-{name}-1-"  # 255 characters, the longest entry name
        exe = self.place(f"Tool/launch/{self.name}")
        self.write("Tool/BrindleApps/JreNameOverride", name.encode())
        self.mkdir(f"Tool/{folder}")
        result = self.run_launcher(exe)
        tool = self.native(self.dir / "Tool")
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[-7:], [
            f"JRE name overridden to {name}",
            f"[Launcher] JRE name is is {name}",
            f"[PickFolder] Folder {folder} matches {name} with version 1",
            f"[PickFolder] Set latest to 1 {folder}",
            f"[Launcher] Located existing JRE runtime = {folder}",
            f"[Launcher] JRE path is {tool}{self.sep}{folder}",
            NO_CLASS,
        ])

    def test_100000_entries_in_the_master_folder(self):
        exe = self.place(f"Tool/launch/{self.name}")
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        tool_dir = self.dir / "Tool"
        # Plain files that match no runtime, and 100 runtime folders that match.
        # Each is made with one call, relative to the folder: the fixture
        # takes seconds otherwise.
        kinds = ["rt-gpu-{}-full", "rt-std-{}-full.plugin", "other{}", "rt-STD-{}-x"]
        names = [kinds[i % 4].format(i) for i in range(99_900)]
        folder = os.open(tool_dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for name in names:
                os.mknod(name, dir_fd=folder)
            for v in range(100):
                os.mkdir(f"rt-std-{v}-full", dir_fd=folder)
        finally:
            os.close(folder)
        result = self.run_launcher(exe)
        self.assertEqual(result.code, 1, result)
        matches = {line for line in result.lines if " matches " in line}
        self.assertEqual(matches, {f"[PickFolder] Folder rt-std-{v}-full matches std with version {v}"
                                   for v in range(100)})
        self.assertEqual(result.lines[-3:], [
            "[Launcher] Located existing JRE runtime = rt-std-99-full",
            f"[Launcher] JRE path is {self.native(tool_dir)}{self.sep}rt-std-99-full",
            NO_CLASS,
        ])
