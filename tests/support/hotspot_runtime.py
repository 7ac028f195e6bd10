#!/usr/bin/env python3
"""The real HotSpot for the Windows launcher: the Linux runtime that the
bridge (tests/hotspot-bridge) runs inside launcher.exe under Wine, runtime
folders around it, and runs whose output goes to files. The tests import it;
scripts/demo runs it to lay out its runtime folders the same way:

  hotspot_runtime.py runtime-folder FOLDER --runtime LINUX_RUNTIME --bridge JVM_DLL_SO [--variant NAME]...
  hotspot_runtime.py library-path LINUX_RUNTIME
"""

import argparse
import os
import sys
from pathlib import Path

from harness import Result, run_wine_program, win32_build


def hotspot_runtime() -> Path:
    """The Linux Java runtime whose lib and conf folders the runtime folders share."""
    runtime = os.environ.get("LAUNCHER_HOTSPOT_RUNTIME")
    if not runtime:
        raise RuntimeError("LAUNCHER_HOTSPOT_RUNTIME is not set (the win32 build's tests set it)")
    runtime = Path(runtime)
    if not (runtime / "lib").is_dir():
        raise RuntimeError(f"no Java runtime at {runtime} (scripts/fetch-hotspot unpacks Debian's i386 one)")
    return runtime


def library_path(runtime: Path) -> str:
    """The folders of i386 libraries that scripts/fetch-hotspot fetched beside
    the runtime because the machine lacked them, ":"-joined."""
    listing = runtime.parent / "library-path"
    if not listing.is_file():
        return ""
    return ":".join(str(runtime.parent / line) for line in listing.read_text().split() if line)


def has_own_variant(variant) -> bool:
    """Whether the Linux runtime has a VM of that variant (the amd64 JDK has no client VM)."""
    return (hotspot_runtime() / "lib" / variant / "libjvm.so").is_file()


def make_runtime_folder(folder: Path, variants=("server",), runtime: Path = None, bridge: Path = None):
    """A Windows runtime folder: bin/<variant>/jvm.dll is the bridge for each
    variant, conf and the entries of lib are links to the Linux runtime's.
    A variant the runtime lacks gets its server VM in lib/<variant>. The
    runtime and the bridge are those of the build under test unless given."""
    runtime = runtime or hotspot_runtime()
    bridge = bridge or win32_build() / "hotspot-bridge" / "jvm.dll.so"
    for variant in variants:
        (folder / "bin" / variant).mkdir(parents=True, exist_ok=True)
        (folder / "bin" / variant / "jvm.dll").write_bytes(bridge.read_bytes())
    (folder / "conf").symlink_to(runtime / "conf")
    (folder / "lib").mkdir()
    for entry in (runtime / "lib").iterdir():
        (folder / "lib" / entry.name).symlink_to(entry)
    for variant in variants:
        if not (folder / "lib" / variant).exists():
            (folder / "lib" / variant).symlink_to(runtime / "lib" / "server")


def run_wine_to_files(exe, args=(), cwd=None, env=None, timeout=120) -> Result:
    """Runs a Windows program under Wine in the tests' prefix with its output
    in files (see run_wine_program), the libraries scripts/fetch-hotspot
    fetched on the loader's path."""
    full_env = dict(os.environ)
    extra = library_path(hotspot_runtime())
    if extra:
        full_env["LD_LIBRARY_PATH"] = extra + (":" + full_env["LD_LIBRARY_PATH"] if full_env.get("LD_LIBRARY_PATH") else "")
    full_env.update(env or {})
    return run_wine_program(exe, args, cwd, full_env, timeout)


def main(argv):
    parser = argparse.ArgumentParser(prog="hotspot_runtime.py", description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    folder = commands.add_parser("runtime-folder", help="lays out a Windows runtime folder around the bridge")
    folder.add_argument("folder", type=Path)
    folder.add_argument("--runtime", type=Path, required=True, help="the Linux Java runtime (its lib and conf)")
    folder.add_argument("--bridge", type=Path, required=True, help="the bridge of the Windows build, jvm.dll.so")
    folder.add_argument("--variant", action="append", help="a VM variant of bin/ (server unless given)")
    libraries = commands.add_parser("library-path", help="prints the loader's path for the runtime's libraries")
    libraries.add_argument("runtime", type=Path)
    args = parser.parse_args(argv)
    if args.command == "runtime-folder":
        make_runtime_folder(args.folder, tuple(args.variant or ("server",)), args.runtime.resolve(),
                            args.bridge)
    else:
        print(library_path(args.runtime.resolve()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
