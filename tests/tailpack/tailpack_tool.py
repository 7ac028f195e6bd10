"""Running the built tailpack, and what its tests share: field option names,
the PE checksum computed independently of the tool, and the launcher's field
log lines."""

import hashlib
import json
import os
import struct
import subprocess
from pathlib import Path

from harness import FIELD_NAMES, host_build

OPTIONS = ["--" + name.lower().replace(" ", "-") for name in FIELD_NAMES]


def tailpack_path() -> Path:
    return host_build() / "tailpack"


def tailpack(*args, cwd=None, env=None):
    """Runs the tool; arguments may be bytes."""
    return subprocess.run([str(tailpack_path()), *[a if isinstance(a, bytes) else str(a) for a in args]],
                          cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)


def copy_size(folder) -> int:
    """The bytes a copy of the folder holds, links followed (links that lead nowhere hold nothing)."""
    total = 0
    for root, _, files in os.walk(folder, followlinks=True):
        for name in files:
            path = os.path.join(root, name)
            if os.path.isfile(path):
                total += os.path.getsize(path)
    return total


def field_args(values):
    """--option value pairs for the non-None values, in table order."""
    args = []
    for option, value in zip(OPTIONS, values):
        if value is not None:
            args += [option, value]
    return args


def show_json(path):
    proc = tailpack("show", "--json", path)
    assert proc.returncode == 0, proc.stderr
    return json.loads(proc.stdout)


def field_bytes(shown, name) -> bytes:
    """A field's bytes from `show --json`, which gives every value in hex too."""
    return bytes.fromhex(shown["fields_hex"][name])


def extra_bytes(shown):
    return [bytes.fromhex(value) for value in shown["extra_hex"]]


def latin1(value) -> bytes:
    return value if isinstance(value, bytes) else value.encode("latin-1")


def field_log_line(name: str, value: bytes) -> bytes:
    """The launcher's line for a field: values of 100 bytes or more are cut to 99 and dots."""
    shown = value if len(value) <= 99 else value[:99] + b"..."
    return b"[Launcher] " + name.encode() + b" = " + shown + b"\n"


def digest(path) -> str:
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def pe_checksum_offset(data: bytes) -> int:
    return struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64


def pe_checksum(data: bytes) -> int:
    """The image loader's checksum, computed here without the tool's code."""
    at = pe_checksum_offset(data)
    body = data[:at] + b"\0\0\0\0" + data[at + 4:]
    padded = body + (b"\0" if len(body) % 2 else b"")
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def stored_checksum(data: bytes) -> int:
    return struct.unpack_from("<I", data, pe_checksum_offset(data))[0]
