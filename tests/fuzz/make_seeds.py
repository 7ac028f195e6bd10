#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (corpus/<target>/) from the format's
example cases. Run it again after changing a case; the files are committed."""

import shutil
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "integration"))
from harness import MARKER, tail_bytes  # noqa: E402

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


def main():
    corpus = HERE / "corpus"
    targets = {
        "fuzz_tail_parse": tails(),
        "fuzz_read_string": strings(),
        "fuzz_arguments": command_lines(),
        "fuzz_override": overrides(),
        "fuzz_runtime_names": folder_listings(),
    }
    for target, seeds in targets.items():
        folder = corpus / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds:
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
