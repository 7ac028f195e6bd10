"""The real HotSpot for the Windows launcher's tests: the Linux runtime that
the bridge (tests/hotspot-bridge) runs inside launcher.exe under Wine, runtime
folders around it, Java fixtures compiled with the machine's javac, and runs
whose output goes to files."""

import os
import subprocess
import tempfile
import zipfile
from pathlib import Path

from harness import WINE_RUN, Result, find_jdk, win32_build

BRIDGE = win32_build() / "hotspot-bridge" / "jvm.dll.so"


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


def make_runtime_folder(folder: Path, variants=("server",)):
    """A Windows runtime folder: bin/<variant>/jvm.dll is the bridge for each
    variant, conf and the entries of lib are links to the Linux runtime's.
    A variant the runtime lacks gets its server VM in lib/<variant>."""
    runtime = hotspot_runtime()
    for variant in variants:
        (folder / "bin" / variant).mkdir(parents=True, exist_ok=True)
        (folder / "bin" / variant / "jvm.dll").write_bytes(BRIDGE.read_bytes())
    (folder / "conf").symlink_to(runtime / "conf")
    (folder / "lib").mkdir()
    for entry in (runtime / "lib").iterdir():
        (folder / "lib" / entry.name).symlink_to(entry)
    for variant in variants:
        if not (folder / "lib" / variant).exists():
            (folder / "lib" / variant).symlink_to(runtime / "lib" / "server")


def compile_jars(sources: dict, target: Path, jars: dict):
    """Compiles the sources with the machine's javac and packs each jar
    (name -> package) from the classes of its package."""
    jdk = find_jdk()
    src, classes = target / "src", target / "classes"
    for name, text in sources.items():
        (src / name).parent.mkdir(parents=True, exist_ok=True)
        (src / name).write_text(text)
    subprocess.run([str(jdk / "bin" / "javac"), "--release", "17", "-encoding", "UTF-8", "-d", str(classes),
                    *[str(src / name) for name in sources]], check=True)
    for jar, package in jars.items():
        with zipfile.ZipFile(target / jar, "w") as archive:
            for file in sorted((classes / package).glob("*.class")):
                archive.write(file, f"{package}/{file.name}")


def run_wine_to_files(exe, args=(), cwd=None, env=None, timeout=120) -> Result:
    """Runs a Windows program under Wine in the tests' prefix with its output
    in files: a reader of a pipe that a wineserver inherited would wait for
    the server to end. The libraries scripts/fetch-hotspot fetched are on the
    loader's path."""
    full_env = dict(os.environ)
    extra = library_path(hotspot_runtime())
    if extra:
        full_env["LD_LIBRARY_PATH"] = extra + (":" + full_env["LD_LIBRARY_PATH"] if full_env.get("LD_LIBRARY_PATH") else "")
    full_env.update(env or {})
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.run([str(WINE_RUN), str(exe), *args], cwd=cwd, env=full_env, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        completed = subprocess.CompletedProcess(proc.args, proc.returncode, out.read(), err.read())
    return Result(completed, text_mode=True)
