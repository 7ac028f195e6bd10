#!/usr/bin/env python3
"""`tailpack bundle --jlink` against `jpackage --type app-image` for the same
applications and the same JDK, each given as jpackage takes it (--input DIR
--main-jar JAR): SwingSet2 (one jar, Debian's openjdk-17-demo) and Maven
(Debian's plexus-classworlds boot jar and the jars of /usr/share/maven/lib,
which jdeps reads one by one). Wall time and the size of what each makes, in paired
runs (the two take turns, the order swapped every round), printed as medians
and ratios; with --report, the same figures replace their section of
benchmarks.md. The goal: the bundle no slower and no larger. No test times
it."""

import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HEADING = "## `tailpack bundle --jlink` against jpackage"


def tree_size(folder: Path) -> int:
    total = 0
    for root, _, files in os.walk(folder):
        for name in files:
            path = Path(root) / name
            if path.is_file() and not path.is_symlink():
                total += path.stat().st_size
    return total


def timed(cmd, out: Path):
    if out.exists():
        shutil.rmtree(out)
    start = time.perf_counter()
    proc = subprocess.run([str(c) for c in cmd], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"bench: {cmd[0]} failed: {proc.stderr.decode(errors='replace')}")
    return elapsed, tree_size(out)


def applications(jdk: Path):
    """(name, the jars of its input folder, its main jar's name), each from Debian's packages."""
    swingset = jdk / "demo" / "jfc" / "SwingSet2" / "SwingSet2.jar"
    maven = Path("/usr/share/maven")
    boot = maven / "boot" / "plexus-classworlds-2.x.jar"
    for path, package in ((swingset, "openjdk-17-demo"), (boot, "maven")):
        if not path.is_file():
            sys.exit(f"bench: no {path} (Debian's {package}; scripts/setup installs it)")
    # Links that lead nowhere (jars of packages not installed) are passed over.
    lib = sorted(p for p in (maven / "lib").iterdir() if p.name.endswith(".jar") and p.is_file())
    return [("SwingSet2", [swingset], swingset.name), ("Maven", [boot, *lib], boot.name)]


def module_count(runtime: Path) -> int:
    """The modules a runtime's release file lists."""
    for line in (runtime / "release").read_text().splitlines():
        if line.startswith("MODULES="):
            return len(line[len("MODULES="):].strip('"').split())
    return 0


def measure(host: Path, jdk: Path, jars, main_jar: str, rounds: int, work: Path):
    """Each tool's times and its output's size for one application."""
    (work / "input").mkdir()
    for jar in jars:
        shutil.copy(jar, work / "input" / jar.name)
    bundle = [host / "tailpack", "bundle", host / "launcher", work / "bundle", "--runtime", jdk, "--input",
              work / "input", "--main-jar", main_jar, "--jlink", "--quiet"]
    jpackage = [jdk / "bin" / "jpackage", "--type", "app-image", "--input", work / "input", "--main-jar", main_jar,
                "--name", "app", "--dest", work / "jpackage"]
    times = {"bundle": [], "jpackage": []}
    sizes = {}
    modules = {}
    for round_number in range(rounds):
        order = [("bundle", bundle, work / "bundle"), ("jpackage", jpackage, work / "jpackage")]
        if round_number % 2:
            order.reverse()
        for name, cmd, out in order:
            elapsed, size = timed(cmd, out)
            times[name].append(elapsed)
            sizes[name] = size
    modules["bundle"] = module_count(work / "bundle" / "rt-std-17-linked")
    modules["jpackage"] = module_count(work / "jpackage" / "app" / "lib" / "runtime")
    return times, sizes, modules


def lines(name, jars, times, sizes, modules):
    ratios = [b / j for b, j in zip(times["bundle"], times["jpackage"])]
    out = [f"{name} ({len(jars)} jars):"]
    for tool in ("bundle", "jpackage"):
        out.append(f"  {tool:9} median {statistics.median(times[tool]):6.2f} s   size {sizes[tool] / 1e6:7.1f} MB"
                   f"   {modules[tool]} modules")
    out.append(f"  time ratio bundle/jpackage: median {statistics.median(ratios):.2f} "
               f"(rounds: {', '.join(f'{r:.2f}' for r in ratios)})")
    out.append(f"  size ratio bundle/jpackage: {sizes['bundle'] / sizes['jpackage']:.2f}")
    return out, statistics.median(ratios), sizes["bundle"] / sizes["jpackage"]


def section(jdk: Path, rounds: int, load: float, results) -> str:
    """The report's section: a table of both applications and how they were run."""
    out = [HEADING, "",
           f"Measured {datetime.date.today().isoformat()}. Each application given to both as jpackage takes it (`--input DIR --main-jar JAR`), from {jdk}, "
           f"{rounds} paired rounds (the two take turns, the order swapped every round); wall time of the whole "
           "command and the size of the folder it makes, the medians and the median of the rounds' ratios; the "
           f"machine's load average was {load:.1f} as the runs began. Goal: the bundle no slower (time ratio "
           "≤ 1.00) and no larger (size ratio ≤ 1.00).", "",
           "| application | jars | bundle | jpackage | time ratio | bundle size (modules) | jpackage size (modules) "
           "| size ratio |",
           "|---|---|---|---|---|---|---|---|"]
    for name, jars, times, sizes, modules, time_ratio, size_ratio in results:
        verdict = lambda ratio: "met" if ratio <= 1.0 else "missed"
        out.append(f"| {name} | {len(jars)} | {statistics.median(times['bundle']):.2f} s | "
                   f"{statistics.median(times['jpackage']):.2f} s | **{time_ratio:.2f}** ({verdict(time_ratio)}) | "
                   f"{sizes['bundle'] / 1e6:.1f} MB ({modules['bundle']}) | "
                   f"{sizes['jpackage'] / 1e6:.1f} MB ({modules['jpackage']}) | **{size_ratio:.2f}** "
                   f"({verdict(size_ratio)}) |")
    out += ["",
            "Where the difference comes from: `bundle --jlink` links only the modules jdeps finds the jars need, "
            "with `--strip-debug --no-header-files --no-man-pages`; jpackage without `--add-modules` links the "
            "JDK's default set of modules, most of the JDK, hence the sizes. The bundle's time has two steps "
            "jpackage does not take: jdeps's reading of every jar, which grows with the jars, and the class data "
            "archive (jlink's `--generate-cds-archive`, which runs the new runtime's java once to dump it and makes "
            "every start of the bundle faster; see the section on `bundle --jlink` above).", "",
            "Commands: `tailpack bundle launcher DIST --runtime JDK --input INPUT --main-jar JAR --jlink --quiet` and "
            "`jpackage --type app-image --input INPUT --main-jar JAR --name app --dest DIST`, printed by "
            "`bench/bundle_vs_jpackage.py`, which `scripts/bench` runs last.", ""]
    return "\n".join(out)


def replace_section(report: Path, text: str):
    """The report with its section replaced, or put before its last section (how to reproduce it)."""
    body = report.read_text() if report.exists() else ""
    parts = body.split("\n## ")
    kept = [p for p in parts[1:] if not ("## " + p).startswith(HEADING)]
    before = [p for p in kept if not p.startswith("Reproducing")]
    after = [p for p in kept if p.startswith("Reproducing")]
    pieces = [parts[0].rstrip("\n") + "\n"] + ["## " + p.rstrip("\n") + "\n" for p in before] + [text]
    pieces += ["## " + p.rstrip("\n") + "\n" for p in after]
    report.write_text("\n".join(pieces))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True, type=Path, help="host build folder (tailpack and launcher)")
    parser.add_argument("--jdk", required=True, type=Path)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--report", type=Path, help="a benchmarks.md whose section these figures replace")
    args = parser.parse_args()

    results = []
    load = os.getloadavg()[0]
    print(f"tailpack bundle --jlink against jpackage --type app-image: {args.jdk}, {args.rounds} paired rounds")
    for name, jars, main_jar in applications(args.jdk):
        with tempfile.TemporaryDirectory(prefix="bench-bundle-") as folder:
            times, sizes, modules = measure(args.host, args.jdk, jars, main_jar, args.rounds, Path(folder))
        printed, time_ratio, size_ratio = lines(name, jars, times, sizes, modules)
        print("\n".join(printed))
        results.append((name, jars, times, sizes, modules, time_ratio, size_ratio))
    if args.report:
        replace_section(args.report, section(args.jdk, args.rounds, load, results))


if __name__ == "__main__":
    main()
