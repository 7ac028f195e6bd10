#!/usr/bin/env python3
"""Runs the benchmarks and writes docs/benchmarks.md with the figures, the
commands that produced them and a plot (docs/benchmarks.png, by gnuplot).

In-process figures come from the Google Benchmark programs of a host build;
whole-process start-up figures from hyperfine and from the launcher's own log
prefixes; the Wine figure from the Windows launcher with the test VM."""

import argparse
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "support"))
from harness import prefixes, strip_prefixes, tail_bytes  # noqa: E402

FULL_TAIL = ["Bench App", "1.0", "", "", "700", "A" * 1100, "1", "temp_user", "/S", "0"]
HELLO = "public class Hello { public static void main(String[] a) { System.out.println(\"Hello\"); } }\n"
CREATING = "[JNILaunch] Creating VM..."
START_FILE_BYTES = 1024 * 1024  # the largest start file the launcher reads


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def google_benchmark(program: Path, min_time: float, data: Path, repetitions=5):
    """The median of `repetitions` runs of each benchmark, by its plain name."""
    out = run([str(program), f"--benchmark_min_time={min_time}", f"--benchmark_repetitions={repetitions}",
               "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
              env=dict(os.environ, LAUNCHER_BENCH_DATA=str(data)))
    return {b["run_name"]: b for b in json.loads(out.stdout)["benchmarks"] if b.get("aggregate_name") == "median"}


def own_time(stdout: bytes):
    """Milliseconds the launcher's prefixes count up to its call of JNI_CreateJavaVM."""
    lines = strip_prefixes(stdout)
    values = prefixes(stdout)
    end = lines.index(CREATING)
    return sum(values[:end + 1])


def hyperfine(commands, runs, warmup, work: Path, name):
    export = work / f"{name}.json"
    cmd = ["hyperfine", "-N", "--style", "none", f"--warmup={warmup}", f"--runs={runs}",
           f"--export-json={export}", *commands]
    run(cmd, cwd=work)
    shown = [c.replace(str(work), ".") for c in commands]
    return [r for r in json.loads(export.read_text())["results"]], " ".join(
        ["hyperfine", "-N", f"--warmup {warmup}", f"--runs {runs}", *(f"'{c}'" for c in shown)])


def master_folder(work: Path, launcher: Path, runtime_setup):
    """master/launch/<launcher> with a full tail, the override "std", a few
    other entries and rt-std-17-full made by `runtime_setup`."""
    master = work / "master"
    (master / "launch").mkdir(parents=True)
    (master / "BrindleApps").mkdir()
    (master / "BrindleApps" / "JreNameOverride").write_bytes(b"std")
    for other in ["rt-std-8-full", "rt-gpu-21-full", "rt-std-21-full.plugin", "notes.txt"]:
        (master / other).mkdir()
    runtime_setup(master / "rt-std-17-full")
    exe = master / "launch" / launcher.name
    exe.write_bytes(launcher.read_bytes() + tail_bytes(FULL_TAIL, ["D", "1", "/REPAIR", "/REINSTALL"], 5))
    exe.chmod(0o755)
    return exe


def linux_startup(host: Path, jdk: Path, runs: int, work: Path):
    figures = {}
    # 1. Up to JNI_CreateJavaVM, with a VM library that ends the process there.
    stop = work / "stop"
    stop.mkdir()

    def stop_runtime(folder):
        (folder / "lib" / "server").mkdir(parents=True)
        shutil.copyfile(host / "bench" / "libjvm.so", folder / "lib" / "server" / "libjvm.so")
    exe = master_folder(stop, host / "launcher", stop_runtime)
    args = ["-Xmx64m", "-cp", "app.jar", "demo.Main", "one", "two"]
    samples = [own_time(run([str(exe), *args], cwd=stop).stdout) for _ in range(runs)]
    figures["own_ms_median"] = statistics.median(samples)
    figures["own_ms_max"] = max(samples)
    figures["own_runs"] = runs
    results, command = hyperfine([f"{exe} {' '.join(args)}", "/bin/true"], runs, 10, stop, "stop-vm")
    figures["stop_process_ms"] = results[0]["median"] * 1000
    figures["true_process_ms"] = results[1]["median"] * 1000
    figures["stop_command"] = command
    figures["launcher_bytes"] = exe.stat().st_size

    # 1b. The same with a start file as large as the launcher reads: 1 MiB, one short option a line.
    large = work / "large"
    large.mkdir()
    exe = master_folder(large, host / "launcher", stop_runtime)
    count = (START_FILE_BYTES - len(b"demo.Main\n")) // 3
    (large / "master" / "BrindleApps" / "StartArguments").write_bytes(b"-D\n" * count + b"demo.Main\n")
    samples = []
    for _ in range(max(5, runs // 4)):
        start = time.perf_counter()
        out = run([str(exe)], cwd=large).stdout
        samples.append((time.perf_counter() - start) * 1000)
    figures["start_file_log_lines"] = out.count(b"\n")
    figures["start_file_ms_median"] = statistics.median(samples)
    figures["start_file_ms_max"] = max(samples)
    figures["start_file_arguments"] = count + 1
    figures["start_file_runs"] = len(samples)

    # 2. Hello World through the launcher against the JDK's own java command.
    hello = work / "hello"
    (hello / "classes").mkdir(parents=True)
    (hello / "Hello.java").write_text(HELLO)
    run([str(jdk / "bin" / "javac"), "-d", str(hello / "classes"), str(hello / "Hello.java")])
    exe = master_folder(hello, host / "launcher", lambda folder: folder.symlink_to(jdk))
    launched = [str(exe), "-cp", "classes", "Hello"]
    direct = [str(jdk / "bin" / "java"), "-cp", "classes", "Hello"]
    for cmd in (launched, direct):
        out = run(cmd, cwd=hello).stdout
        if b"Hello" not in out.splitlines():
            raise SystemExit(f"Hello World did not run: {cmd}")
    results, command = hyperfine([" ".join(launched), " ".join(direct)], runs, 5, hello, "hello")
    figures["hello_launcher_ms"] = results[0]["median"] * 1000
    figures["hello_java_ms"] = results[1]["median"] * 1000
    figures["hello_launcher_sd"] = results[0]["stddev"] * 1000
    figures["hello_java_sd"] = results[1]["stddev"] * 1000
    figures["hello_command"] = command
    # Paired runs, alternating which goes first, in one session.
    ratios = []
    for i in range(runs):
        times = {}
        for name, cmd in (("l", launched), ("j", direct)) if i % 2 == 0 else (("j", direct), ("l", launched)):
            start = time.perf_counter()
            subprocess.run(cmd, cwd=hello, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            times[name] = time.perf_counter() - start
        ratios.append(times["l"] / times["j"])
    figures["hello_ratio_median"] = statistics.median(ratios)
    figures["hello_pairs"] = runs
    totals, loads = [], []
    for _ in range(max(10, runs // 4)):
        out = run(launched, cwd=hello).stdout
        totals.append(own_time(out))
        loads.append(next(v for l, v in zip(strip_prefixes(out), prefixes(out))
                          if l.startswith("[Extractor] Successfully loaded DLL")))
    figures["hello_own_ms"] = statistics.median(totals)
    figures["hello_load_ms"] = statistics.median(loads)
    figures["hello_rest_ms"] = statistics.median(t - l for t, l in zip(totals, loads))
    figures["libjvm_bytes"] = (jdk / "lib" / "server" / "libjvm.so").stat().st_size
    return figures


def paired(first, second, runs, cwd, env=None):
    """Whole-process times of two commands run in turn, alternating which goes
    first: the median of each (ms) and the median of the pair ratios."""
    failures = []

    def timed(cmd):
        start = time.perf_counter()
        code = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        if code != 0:
            failures.append(code)  # counted, so that a run that failed is seen and not taken for a fast one
        return time.perf_counter() - start
    for cmd in (first, second):
        timed(cmd)  # warm the page cache
    a, b = [], []
    for i in range(runs):
        if i % 2 == 0:
            a.append(timed(first))
            b.append(timed(second))
        else:
            b.append(timed(second))
            a.append(timed(first))
    return {"first_ms": statistics.median(a) * 1000, "second_ms": statistics.median(b) * 1000,
            "ratio": statistics.median(x / y for x, y in zip(a, b)), "pairs": runs, "failures": len(failures)}


def bundle(tailpack: Path, launcher: Path, out: Path, jdk: Path, main_class: str, jars, *extra):
    run([str(tailpack), "bundle", str(launcher), str(out), "--runtime", str(jdk), "--main-class", main_class,
         *(part for jar in jars for part in ("--jar", str(jar))), *extra])
    return out


def runtime_folder(dist: Path) -> Path:
    """The bundle's one runtime folder (rt-std-17-full, rt-std-17-linked)."""
    return next(dist.glob("rt-*"))


def without_archive(dist: Path, out: Path):
    """A copy of a linked bundle without its class data archives: what
    `bundle --jlink` made before it asked jlink for them."""
    shutil.copytree(dist, out, symlinks=True)
    for archive in (runtime_folder(out) / "lib" / "server").glob("*.jsa"):
        archive.unlink()
    return out


def linked_runtime(host: Path, jdk: Path, runs: int, work: Path):
    """Hello World and `mvn --version` through the launcher on the runtime
    bundle --jlink makes (with its class data archive), on the same without
    the archive, and on the full copy of the JDK. Each bundle's start file
    holds the VM options, class path and main class; the command line only
    the application's own arguments."""
    tailpack, launcher = host / "tailpack", host / "launcher"
    folder = work / "linked"
    (folder / "classes").mkdir(parents=True)
    (folder / "Hello.java").write_text(HELLO)
    run([str(jdk / "bin" / "javac"), "-d", str(folder / "classes"), str(folder / "Hello.java")])
    run([str(jdk / "bin" / "jar"), "cf", str(folder / "hello.jar"), "-C", str(folder / "classes"), "Hello.class"])
    figures = {}
    apps = {"hello": ("Hello", [folder / "hello.jar"], [], [], [], b"Hello")}
    maven = Path("/usr/share/maven")
    if (maven / "boot").is_dir() and shutil.which("jdeps"):
        classworlds = sorted((maven / "boot").glob("plexus-classworlds-*.jar"))[0]
        modules = run([str(jdk / "bin" / "jdeps"), "--print-module-deps", "--ignore-missing-deps", "--multi-release",
                       "17", *map(str, sorted((maven / "lib").glob("*.jar")))]).stdout.decode().strip().splitlines()[-1]
        options = [f"-Dclassworlds.conf={maven}/bin/m2.conf", f"-Dmaven.home={maven}",
                   f"-Dmaven.multiModuleProjectDirectory={folder}"]
        apps["mvn"] = ("org.codehaus.plexus.classworlds.launcher.Launcher", [classworlds], ["--add-modules", modules],
                       [part for option in options for part in ("--jvm-option", option)], ["--version"],
                       b"Apache Maven")
        figures["linked_mvn_modules"] = modules
    for name, (main, jars, link_extra, jvm_options, args, expect) in apps.items():
        full = bundle(tailpack, launcher, folder / f"{name}-full", jdk, main, jars, *jvm_options)
        linked = bundle(tailpack, launcher, folder / f"{name}-linked", jdk, main, jars, *jvm_options, "--jlink",
                        *link_extra)
        bare = without_archive(linked, folder / f"{name}-bare")

        def command(dist):
            return [str(dist / "launch" / "launcher"), *args]
        for dist in (full, linked, bare):
            if expect not in run(command(dist), cwd=folder).stdout:
                raise SystemExit(f"{name} did not run from {dist}")
        figures[f"{name}_linked_full"] = paired(command(linked), command(full), runs, folder)
        figures[f"{name}_bare_full"] = paired(command(bare), command(full), runs, folder)
        figures[f"{name}_linked_bytes"] = tree_bytes(runtime_folder(linked))
        figures[f"{name}_bare_bytes"] = tree_bytes(runtime_folder(bare))
        figures[f"{name}_full_bytes"] = tree_bytes(runtime_folder(full))
        bundled = " ".join(["tailpack bundle launcher DIST --runtime JDK --main-class", main,
                            *(f"--jar {jar}" for jar in jars), *jvm_options]).replace(str(folder), ".")
        figures[f"linked_{name}_command"] = f"{bundled} [--jlink] then DIST/launch/launcher {' '.join(args)}".rstrip()
        for dist in (full, linked, bare):
            shutil.rmtree(dist)
    shutil.rmtree(folder)
    return figures


def tree_bytes(folder: Path) -> int:
    return sum(p.stat().st_size for p in folder.rglob("*") if p.is_file() and not p.is_symlink())


def copy_speed(host: Path, jdk: Path, runs: int, work: Path):
    """bundle's copy of the JDK, synced, against cp -aL of it and one sync of
    the file system it landed on."""
    folder = work / "copy"
    folder.mkdir()
    # bundle looks for the main class among the jar's entries; the class is never run here.
    with zipfile.ZipFile(folder / "app.jar", "w") as jar:
        jar.writestr("demo/Main.class", b"\xca\xfe\xba\xbe")
    tailpack = [str(host / "tailpack"), "bundle", str(host / "launcher"), "out-bundle", "--runtime", str(jdk),
                "--main-class", "demo.Main", "--jar", "app.jar"]
    copy = ["sh", "-c", f"cp -aL {jdk} out-cp 2>/dev/null; sync -f out-cp"]
    a, b = [], []

    def timed(cmd, out):
        start = time.perf_counter()
        subprocess.run(cmd, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - start
        shutil.rmtree(folder / out)
        return elapsed
    timed(tailpack, "out-bundle")
    for i in range(runs):
        pair = [(a, tailpack, "out-bundle"), (b, copy, "out-cp")]
        for samples, cmd, out in pair if i % 2 == 0 else reversed(pair):
            samples.append(timed(cmd, out))
    return {"copy_bundle_ms": statistics.median(a) * 1000, "copy_cp_ms": statistics.median(b) * 1000,
            "copy_ratio": statistics.median(x / y for x, y in zip(a, b)), "copy_pairs": runs,
            "copy_bytes": tree_bytes(jdk.resolve()), "copy_files": sum(1 for _ in jdk.resolve().rglob("*"))}


HELLO_C = '#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n'
# The same with the one thing the launcher must do before its first line: load
# winmm from the system folder for timeGetTime, the log's clock.
HELLO_WINMM_C = ('#include <stdio.h>\n#include <windows.h>\n'
                 'int main(void) {\n'
                 '    HMODULE winmm = LoadLibraryW(L"winmm.dll");\n'
                 '    FARPROC clock = winmm ? GetProcAddress(winmm, "timeGetTime") : NULL;\n'
                 '    printf("hello %lu\\n", clock ? ((DWORD(WINAPI*)(void))clock)() : 0UL);\n'
                 '    return 0;\n'
                 '}\n')


def wine_env(work: Path):
    """What scripts/wine-run sets, for running Wine's loader directly against
    the server it started (the script's own start would count on both sides)."""
    return dict(os.environ, WINEPREFIX=str(work / "wineprefix"), WINEARCH="win64", WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8", LANG="C.UTF-8")


def trace_spans(trace: str):
    """From a +timestamp,+loaddll,+module trace: the whole traced span, the
    load of winmm (its mapping to the end of its attach, its imports and
    theirs included), user32's attach alone, and from the VM library's load
    to the last line, in ms."""
    import re
    stamps = []
    winmm_start = winmm_end = user32_call = user32_return = vm = None
    for line in trace.splitlines():
        m = re.match(r"^(\d+\.\d+):", line)
        if not m:
            continue
        t = float(m.group(1))
        stamps.append(t)
        if winmm_start is None and "winmm.dll" in line and "map_image_into_view mapping PE file" in line:
            winmm_start = t
        if 'process_attach (L"winmm.dll"' in line and "END" in line:
            winmm_end = t
        if 'L"user32.dll",PROCESS_ATTACH' in line and "CALL" in line:
            user32_call = t
        if user32_call is not None and user32_return is None and "PROCESS_ATTACH" in line and "RETURN" in line \
                and line.split("MODULE_InitDLL (")[1].startswith(trace_base(trace, "user32.dll")):
            user32_return = t
        if vm is None and "jvm.dll" in line and "Loaded L" in line:
            vm = t
    spans = {"total": (stamps[-1] - stamps[0]) * 1000}
    if winmm_start is not None and winmm_end is not None:
        spans["winmm"] = (winmm_end - winmm_start) * 1000
        spans["before_winmm"] = (winmm_start - stamps[0]) * 1000
    if user32_call is not None and user32_return is not None:
        spans["user32"] = (user32_return - user32_call) * 1000
    if vm is not None:
        spans["from_vm"] = (stamps[-1] - vm) * 1000
    return spans


def trace_base(trace: str, dll: str) -> str:
    """The load address Wine's trace gives a DLL ("68880000")."""
    import re
    m = re.search(r'MODULE_InitDLL \(([0-9A-F]+) L"%s",PROCESS_ATTACH' % re.escape(dll), trace)
    return m.group(1) if m else "?"


def wine_floor(exe: Path, args, runs: int, work: Path, folder: Path):
    """The launcher with the test VM against a trivial hello.exe of the same
    width, in pairs, with Wine's loader run directly; and where a run's time
    goes by Wine's own trace."""
    data = exe.read_bytes()
    header = struct.unpack_from("<I", data, 60)[0]
    width = "x86_64" if struct.unpack_from("<H", data, header + 24)[0] == 0x20B else "i686"
    hello = work / f"hello-{width}.exe"
    with_winmm = work / f"hello-winmm-{width}.exe"
    for source, text, program in (("hello.c", HELLO_C, hello), ("hello_winmm.c", HELLO_WINMM_C, with_winmm)):
        (work / source).write_text(text)
        run([f"{width}-w64-mingw32-gcc-posix", "-O2", "-s", str(work / source), "-o", str(program)])
    loader = "/usr/lib/wine/wine64" if width == "x86_64" else "wine"
    env = wine_env(work)
    pair = paired([loader, str(exe), *args], [loader, str(hello)], runs, folder, env)
    winmm_pair = paired([loader, str(with_winmm)], [loader, str(hello)], runs, folder, env)
    over_winmm = paired([loader, str(exe), *args], [loader, str(with_winmm)], runs, folder, env)
    spans = {"launcher": [], "hello": []}
    for _ in range(max(5, runs // 4)):
        for name, cmd in (("launcher", [loader, str(exe), *args]), ("hello", [loader, str(hello)])):
            proc = subprocess.run(cmd, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  env=dict(env, WINEDEBUG="+timestamp,+loaddll,+module"))
            spans[name].append(trace_spans(proc.stderr.decode("utf-8", "replace")))

    def median(name, key):
        values = [s[key] for s in spans[name] if key in s]
        return statistics.median(values) if values else float("nan")
    return {"floor_launcher_ms": pair["first_ms"], "floor_hello_ms": pair["second_ms"], "floor_ratio": pair["ratio"],
            "floor_pairs": runs, "floor_width": width, "winmm_hello_ms": winmm_pair["first_ms"],
            "floor_failures": pair["failures"] + over_winmm["failures"],
            "winmm_ratio": winmm_pair["ratio"], "over_winmm_ratio": over_winmm["ratio"],
            "trace_launcher_ms": median("launcher", "total"), "trace_hello_ms": median("hello", "total"),
            "trace_winmm_ms": median("launcher", "winmm"), "trace_user32_ms": median("launcher", "user32"),
            "trace_before_winmm_ms": median("launcher", "before_winmm"),
            "trace_from_vm_ms": median("launcher", "from_vm"),
            "floor_command": f"{loader} <fixture>/wine/master/launch/{exe.name} {' '.join(args)}  /  "
                             f"{loader} hello-{width}.exe"}


def wine_startup(win32: Path, runs: int, work: Path):
    test_vm = win32 / "testvm" / "jvm.dll"
    if not (win32 / "launcher.exe").exists() or not test_vm.exists():
        return None
    wine = work / "wine"
    wine.mkdir(parents=True)

    def vm_runtime(folder):
        (folder / "bin" / "server").mkdir(parents=True)
        shutil.copyfile(test_vm, folder / "bin" / "server" / "jvm.dll")
    exe = master_folder(wine, win32 / "launcher.exe", vm_runtime)
    env = dict(os.environ, LAUNCHER_WINEPREFIX=str(work / "wineprefix"))
    cmd = [str(ROOT / "scripts" / "wine-run"), str(exe), "-Xmx64m", "-cp", "app.jar", "app.Returns", "one"]
    run(cmd, cwd=wine, env=env)  # the prefix is made on the first run
    run([str(ROOT / "scripts" / "wine-run"), "--start-server"], env=env)  # kept until the end
    floor = wine_floor(exe, cmd[2:], runs, work, wine)
    samples, loads, threads = [], [], []
    for _ in range(runs):
        out = run(cmd, cwd=wine, env=env).stdout.replace(b"\r\n", b"\n")
        samples.append(own_time(out))
        lines, values = strip_prefixes(out), prefixes(out)
        loads.append(next(v for l, v in zip(lines, values) if l.startswith("[Extractor] Successfully loaded DLL")))
        threads.append(next(v for l, v in zip(lines, values) if l.startswith("[JNILaunch] Bin folder is")))
    # The same library without its symbols, to see whether the load follows the library's size.
    stripped = exe.parent.parent / "rt-std-17-full" / "bin" / "server" / "jvm.dll"
    run(["x86_64-w64-mingw32-strip" if floor["floor_width"] == "x86_64" else "i686-w64-mingw32-strip",
         str(stripped)])
    stripped_loads = []
    for _ in range(runs):
        out = run(cmd, cwd=wine, env=env).stdout.replace(b"\r\n", b"\n")
        stripped_loads.append(next(v for l, v in zip(strip_prefixes(out), prefixes(out))
                                   if l.startswith("[Extractor] Successfully loaded DLL")))
    stripped_bytes = stripped.stat().st_size
    stand_in = stop_vm_startup(exe, cmd, runs, work, wine, env, floor["floor_width"])
    subprocess.run(["wineserver", "-k"], env=dict(env, WINEPREFIX=str(work / "wineprefix")))
    return {**floor, **stand_in, "wine_stripped_load_ms_mean": statistics.mean(stripped_loads),
            "wine_stripped_vm_bytes": stripped_bytes,
            "wine_own_ms_median": statistics.median(samples), "wine_own_ms_max": max(samples),
            "wine_own_ms_mean": statistics.mean(samples), "wine_load_ms_mean": statistics.mean(loads),
            "wine_thread_ms_mean": statistics.mean(threads),
            "wine_rest_ms_median": statistics.median(s - l for s, l in zip(samples, loads)),
            "wine_runs": runs, "wine_launcher_bytes": exe.stat().st_size,
            "wine_vm_bytes": test_vm.stat().st_size,
            "wine_command": " ".join(c.replace(str(work), "<fixture>") for c in cmd[1:])}


def stop_vm_startup(exe: Path, cmd, runs: int, work: Path, folder: Path, env, width: str):
    """The launcher with bench/stop_vm.cpp as its VM library, which ends the
    process in JNI_CreateJavaVM: its own time by the log prefixes, and the
    whole process against hello.exe with winmm, in pairs."""
    library = exe.parent.parent / "rt-std-17-full" / "bin" / "server" / "jvm.dll"
    run([f"{width}-w64-mingw32-g++-posix", "-O2", "-s", "-shared", "-static", str(ROOT / "bench" / "stop_vm.cpp"),
         "-o", str(library)])
    own = []
    for _ in range(runs):
        out = run(cmd, cwd=folder, env=env).stdout.replace(b"\r\n", b"\n")
        own.append(own_time(out))
    loader = "/usr/lib/wine/wine64" if width == "x86_64" else "wine"
    pair = paired([loader, str(exe), *cmd[2:]], [loader, str(work / f"hello-winmm-{width}.exe")], runs, folder,
                  wine_env(work))
    return {"stop_own_ms_median": statistics.median(own), "stop_vm_bytes": library.stat().st_size,
            "stop_launcher_ms": pair["first_ms"], "stop_winmm_ms": pair["second_ms"], "stop_ratio": pair["ratio"]}


def plot(tail, pick, out_png: Path, work: Path):
    sizes = [300_000, 10_000_000, 200_000_000]
    data = work / "tail.dat"
    with data.open("w") as f:
        for s in sizes:
            row = [tail[f"BM_{kind}/{s}"]["bytes_per_second"] / 1e9 for kind in ("LauncherScan", "FgetcScan",
                                                                                 "PlainRead")]
            f.write(f"{s / 1e6} {' '.join(map(str, row))}\n")
    pdata = work / "pick.dat"
    with pdata.open("w") as f:
        for n in (10, 1000, 100000):
            row = [pick[f"BM_{kind}/{n}"]["real_time"] / 1000 for kind in ("PickFolder", "ListOnly", "MatchAndLog")]
            f.write(f"{n} {' '.join(map(str, row))}\n")
    script = f"""
set terminal pngcairo size 1200,480 font ",10"
set output '{out_png}'
set multiplot layout 1,2
set title 'Tail scan throughput (higher is better)'
set logscale x
set xlabel 'launcher file size (MB)'
set ylabel 'GB/s'
set logscale y
set key bottom right
set grid
plot '{data}' using 1:2 with linespoints title 'launcher (64 KiB blocks, pair probes)', \\
     '' using 1:3 with linespoints title 'fgetc byte loop', \\
     '' using 1:4 with linespoints title 'plain read of the file'
set title 'Runtime folder selection (lower is better)'
set logscale xy
set xlabel 'entries in the master folder'
set ylabel 'ms per call'
set key top left
plot '{pdata}' using 1:2 with linespoints title 'PickFolder (list, match, log)', \\
     '' using 1:3 with linespoints title 'listing alone', \\
     '' using 1:4 with linespoints title 'matching and logging alone'
unset multiplot
"""
    (work / "plot.gp").write_text(script)
    run(["gnuplot", str(work / "plot.gp")])


def machine():
    cpu = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    return f"{cpu}, {os.cpu_count()} logical CPUs, Linux {os.uname().release}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", type=Path, required=True, help="host build (Release) with the benchmarks")
    parser.add_argument("--win32", type=Path, help="Windows build with the test VM, for the Wine figure")
    parser.add_argument("--win64", type=Path, help="64-bit Windows build with the test VM, for the same")
    parser.add_argument("--jdk", type=Path, required=True, help="JDK home for the start-up comparison")
    parser.add_argument("--runs", type=int, default=40, help="runs of each whole-process measurement")
    parser.add_argument("--min-time", type=float, default=1.0, help="seconds of each Google Benchmark figure")
    parser.add_argument("--out", type=Path, default=ROOT / "docs")
    args = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="launcher-bench-"))
    try:
        data = work / "data"
        data.mkdir()
        tail = google_benchmark(args.host / "bench_tail_scan", args.min_time, data)
        pick = google_benchmark(args.host / "bench_pick_folder", args.min_time, data)
        shutil.rmtree(data)  # the 200 MB file and the master folders go
        linux = linux_startup(args.host.resolve(), args.jdk, args.runs, work)
        linux.update(linked_runtime(args.host.resolve(), args.jdk, max(10, args.runs // 2), work))
        linux.update(copy_speed(args.host.resolve(), args.jdk, max(6, args.runs // 4), work))
        wine = wine_startup(args.win32.resolve(), max(10, args.runs // 2), work / "w32") if args.win32 else None
        wine64 = None
        if args.win64:
            wine64 = wine_startup(args.win64.resolve(), max(10, args.runs // 2), work / "w64")
        args.out.mkdir(parents=True, exist_ok=True)
        plot(tail, pick, (args.out / "benchmarks.png").resolve(), work)
        write_report(args, tail, pick, linux, wine, wine64, args.out / "benchmarks.md")
    finally:
        shutil.rmtree(work, True)


def write_report(args, tail, pick, linux, wine, wine64, path: Path):
    from report_text import report  # the document's wording, kept apart from the measuring
    path.write_text(report(args, tail, pick, linux, wine, wine64, machine()))
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
