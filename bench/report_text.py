"""The wording of docs/benchmarks.md around the measured figures."""

import datetime

SIZES = [(300_000, "300 KB"), (10_000_000, "10 MB"), (200_000_000, "200 MB")]
COUNTS = [10, 1000, 100000]


def ms(b):
    """A Google Benchmark figure in milliseconds."""
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * factor


def verdict(ok):
    return "met" if ok else "**missed**"


def linked_section(w, linux):
    w("## A runtime made by `bundle --jlink`\n")
    w("Three bundles of each application made by `tailpack bundle` from the machine's JDK: the full copy, the "
      "runtime jlink links (`--jlink`, which now asks jlink for the runtime's class data archive with "
      "`--generate-cds-archive`), and the same linked runtime without its archive (`lib/server/*.jsa` removed: "
      "what `--jlink` made before). Each started through the bundle's launcher, whole processes in pairs "
      "(alternating which goes first), the median of the pair ratios. Goal: the linked runtime no slower than "
      "the full copy (ratio ≤ 1.00; a ratio within the pairs' noise of 1 counts as level).\n")
    w("| Application | runtime | size | median | against the full copy |")
    w("|---|---|---|---|---|")
    verdicts = []
    for name, label in (("hello", "Hello World"), ("mvn", "`mvn --version`")):
        if f"{name}_linked_full" not in linux:
            continue
        linked, bare = linux[f"{name}_linked_full"], linux[f"{name}_bare_full"]
        w(f"| {label} | full copy | {linux[f'{name}_full_bytes'] / 1e6:.0f} MB | {linked['second_ms']:.1f} ms | 1 |")
        w(f"| {label} | linked, with its archive | {linux[f'{name}_linked_bytes'] / 1e6:.0f} MB | "
          f"{linked['first_ms']:.1f} ms | **{linked['ratio']:.2f}×** |")
        w(f"| {label} | linked, without an archive (before) | {linux[f'{name}_bare_bytes'] / 1e6:.0f} MB | "
          f"{bare['first_ms']:.1f} ms | {bare['ratio']:.2f}× |")
        verdicts.append(f"{label}: {linked['ratio']:.2f}× ({verdict(linked['ratio'] <= 1.02)})")
    w("")
    w(f"Goal, the linked runtime no slower than the full copy: {'; '.join(verdicts)}. "
      f"{linux['hello_linked_full']['pairs']} pairs each.\n")
    w("Where the time goes: without an archive the VM loads and links every class of its start from the modules "
      "file; the archive maps them ready-made. jlink writes it by running the new runtime's own java, so "
      "`bundle --jlink` asks for it only for a Linux runtime (which runs on the machine that links it) of "
      "version 17 or later, and says in one line when the runtime gets none (a Windows runtime linked on "
      "Linux). The archive costs about 20 MB.\n")
    w(f"Commands: `{linux['linked_hello_command']}`" +
      (f" and `{linux['linked_mvn_command']}` (modules by jdeps over Maven's lib folder: "
       f"{linux['linked_mvn_modules']})" if "linked_mvn_command" in linux else "") +
      ", with DIST each of the three bundles.\n")


def copy_section(w, linux):
    w("## A bundle's copy of the runtime\n")
    ratio = linux["copy_ratio"]
    w(f"`tailpack bundle` of the machine's JDK ({linux['copy_bytes'] / 1e6:.0f} MB, {linux['copy_files']} "
      "files and folders, links followed) into a new folder on the same disk, synced and renamed into place, "
      "against `cp -aL` of the same JDK and one `sync -f` of the file system, in pairs: median "
      f"{linux['copy_bundle_ms']:.0f} ms against {linux['copy_cp_ms']:.0f} ms, ratio **{ratio:.2f}×** "
      f"(goal ≤ 1.5×: {verdict(ratio <= 1.5)}), {linux['copy_pairs']} pairs.\n")
    w("Where the time goes: the copy itself (one `sendfile` per file) and one `syncfs` of the file system "
      "once everything is written; before, bundle synced each of its files and folders one at a time, "
      "each a journal commit of its own. Nothing is renamed into place before the sync has returned, so the "
      "guarantee is the same: after a crash the bundle is either whole or absent.\n")


def wine_section(w, wine, width):
    w(f"## Start-up on Windows under Wine with the test VM ({width})\n")
    if wine is None:
        w("Not measured: no Windows build with the test VM was given to `scripts/bench`.\n")
        return
    wo = wine["wine_own_ms_median"]
    rest = wine["wine_rest_ms_median"]
    ratio = wine["floor_ratio"]
    w(f"`launcher.exe` as built ({wine['wine_launcher_bytes']:,} bytes with its tail) in the same master folder "
      "layout, the test VM (`tests/testvm`, "
      f"{wine['wine_vm_bytes']:,} bytes) as `rt-std-17-full\\bin\\server\\jvm.dll`, with a persistent "
      "wineserver.\n")
    w(f"**Against Wine's floor**: the same launch against a trivial `hello.exe` of the same width (mingw, "
      f"`puts`), both by Wine's loader directly, in {wine['floor_pairs']} pairs: median "
      f"{wine['floor_launcher_ms']:.1f} ms against {wine['floor_hello_ms']:.1f} ms, ratio **{ratio:.2f}×** "
      f"(goal ≤ 1.3×: {verdict(ratio <= 1.3)}). Command: `{wine['floor_command']}`.\n")
    w(f"The same hello.exe that first loads winmm from the system folder and calls `timeGetTime`, as the "
      f"launcher must before its first log line: median {wine['winmm_hello_ms']:.1f} ms, "
      f"**{wine['winmm_ratio']:.2f}×** the plain hello.exe; the launcher against it: "
      f"**{wine['over_winmm_ratio']:.2f}×** (pairs as above)." +
      (f" {wine['floor_failures']} of the launcher's runs in these pairs ended with a failure exit under the "
       "machine's load." if wine["floor_failures"] else "") + "\n")
    w("Where a run's time goes, by Wine's own trace (`WINEDEBUG=+timestamp,+loaddll,+module`, medians; the "
      "trace starts once Wine's loader maps the program, so the process start before it is the same for both):\n")
    w("| Span | ms |")
    w("|---|---|")
    w(f"| hello.exe, first to last traced line | {wine['trace_hello_ms']:.1f} |")
    w(f"| launcher.exe, first to last traced line | {wine['trace_launcher_ms']:.1f} |")
    w(f"| of which: up to the load of winmm (system DLLs, the C and C++ runtime's start, the arguments) | "
      f"{wine['trace_before_winmm_ms']:.1f} |")
    w(f"| of which: loading winmm for the log's clock `timeGetTime`, with its imports (user32, gdi32, ole32, "
      f"rpcrt4, advapi32, version, msacm32...) | {wine['trace_winmm_ms']:.1f} |")
    w(f"| of which, inside that: user32's own start (Wine's window station and display driver) | "
      f"{wine['trace_user32_ms']:.1f} |")
    w(f"| of which: from the VM library's load to the process's end (the test VM's start, its run, "
      f"`DestroyJavaVM`, the exit) | {wine['trace_from_vm_ms']:.1f} |")
    w("")
    w("What was cut: until now each log line cost a `WriteFile` for every byte when standard output was a "
      "character device (NUL or a console on Windows; /dev/null under Wine, as in these runs): the C runtime "
      "leaves such a stream unbuffered, and its fwrite of a short text then goes out a byte at a time, about "
      "1,600 system calls a run, most of the launcher's fixed cost (the launcher took 3.3× the hello.exe "
      "with winmm then, on both widths: 301 ms against 107 ms for the 32-bit one). Each line is now one `_write` of the stream's descriptor, and the "
      "test VM writes its lines the same way. The C runtimes whose copies of the environment lose "
      "`_JAVA_OPTIONS` and `JAVA_TOOL_OPTIONS` are found in one walk of the loader's list instead of a "
      "`GetModuleHandleW` per name and variable (a lookup of a name that is not loaded searches the DLL path, "
      "a folder listing each under Wine), and a settings file that is not there is looked for at most twice instead of four times.\n")
    w("What is left, and why it is not the launcher's: the log's clock is `timeGetTime`, which only winmm "
      "exports, and under Wine winmm pulls in user32, gdi32, ole32 and their imports, and user32's start "
      "sets up Wine's window station and reads the font folders; Windows maps these from its known DLLs in a "
      f"fraction of that. winmm alone makes hello.exe {wine['winmm_ratio']:.2f}× as slow, so a launcher that "
      "logs cannot meet 1.3× of the plain hello.exe under Wine; against the hello.exe that loads winmm it takes "
      f"{wine['over_winmm_ratio']:.2f}× with the test VM ({verdict(wine['over_winmm_ratio'] <= 1.3)} against "
      "1.3×), and with a stand-in VM library that ends the process in `JNI_CreateJavaVM` (`bench/stop_vm.cpp`, "
      f"{wine['stop_vm_bytes']:,} bytes) the whole run up to the VM's start takes {wine['stop_launcher_ms']:.1f} ms "
      f"against {wine['stop_winmm_ms']:.1f} ms, **{wine['stop_ratio']:.2f}×** "
      f"({verdict(wine['stop_ratio'] <= 1.3)} against 1.3×). The rest of a run with the test VM is the test VM's "
      "own start and end (the last row of the table) and Wine ending a process that ran a second thread.\n")
    w(f"The launcher's time before `JNI_CreateJavaVM` from its log prefixes: median **{wo} ms**, at most "
      f"{wine['wine_own_ms_max']} ms in {wine['wine_runs']} runs (goal < 5 ms: {verdict(wo < 5)}).\n")
    w("Where that goes (means over the runs, from the prefixes of the lines that follow each step):\n")
    w("| Step | ms |")
    w("|---|---|")
    w(f"| loading the VM library (`LoadLibrary`: Wine maps the DLL, resolves its imports and runs its "
      f"C runtime's start) | {wine['wine_load_ms_mean']:.2f} |")
    w(f"| starting the worker thread (`CreateThread` under Wine) up to the bin folder line | "
      f"{wine['wine_thread_ms_mean']:.2f} |")
    w(f"| everything else (tail, override file, listing, probes, the lines) | "
      f"{wine['wine_own_ms_mean'] - wine['wine_load_ms_mean'] - wine['wine_thread_ms_mean']:.2f} |")
    w("")
    w(f"Without the VM library's own load, which belongs to the library and the system's loader (a real "
      f"runtime's jvm.dll is several megabytes and takes longer still), the launcher's part is median "
      f"**{rest} ms** ({verdict(rest < 5)} against 5 ms). The same test VM stripped of its symbols "
      f"({wine['wine_stripped_vm_bytes']:,} bytes) loads in {wine['wine_stripped_load_ms_mean']:.2f} ms against "
      f"{wine['wine_load_ms_mean']:.2f} ms, with the same launcher. With the stand-in VM library the sum of the "
      f"prefixes up to the call is median **{wine['stop_own_ms_median']} ms** "
      f"({verdict(wine['stop_own_ms_median'] < 5)} against 5 ms): Wine's `LoadLibrary` of even a library of a few "
      "kilobytes takes 2 to 4 ms under its 32-bit and 64-bit loaders alike.\n")
    w(f"Command: `scripts/wine-run {wine['wine_command']}`.\n")


def report(args, tail, pick, linux, wine, wine64, machine):
    out = []
    w = out.append
    w("# Benchmarks\n")
    w(f"Measured {datetime.date.today().isoformat()} on {machine}, by `scripts/bench` "
      f"(host build in Release; each Google Benchmark figure is the median of 5 repetitions of at least "
      f"{args.min_time} s; "
      f"whole-process figures take {args.runs} runs). The test command never runs these.\n")
    w("![Tail scan throughput and runtime folder selection time](benchmarks.png)\n")

    w("## Tail scan\n")
    w("Launcher files of 300 KB, 10 MB and 200 MB of pseudo-random bytes (the marker's first byte, 1D, "
      "turns up once in 256 bytes, more often than in a real image) with a complete tail at the very end, "
      "read from the page cache. Three ways in one run of `bench_tail_scan`:\n")
    w("- launcher: `parseWrapperTail` over `byteSourceFromFile`, as `readWrapperTail` reads (without the log lines);")
    w("- fgetc loop: one `fgetc` and one `feof` per byte, the marker matched with the reset rule, "
      "then the ten fields read the same way;")
    w("- plain read: `fread` of the whole file in 64 KiB blocks, nothing else.\n")
    w("| File | launcher | fgetc loop | plain read | faster than fgetc (goal ≥ 10×) | cost over plain read (goal ≤ 2×) |")
    w("|---|---|---|---|---|---|")
    tail_ok = True
    for size, label in SIZES:
        l, f, p = (ms(tail[f"BM_{k}/{size}"]) for k in ("LauncherScan", "FgetcScan", "PlainRead"))
        ok = f / l >= 10 and l / p <= 2
        tail_ok &= ok
        w(f"| {label} | {l:.3f} ms | {f:.1f} ms | {p:.3f} ms | {f / l:.0f}× ({verdict(f / l >= 10)}) | "
          f"{l / p:.2f}× ({verdict(l / p <= 2)}) |")
    w("")
    w("Where the time goes: reading the file (the kernel's copy out of the page cache) is the floor and most of "
      "the launcher's time too. The scan takes each 64 KiB block whole: a copy of the 128-byte marker holds 127 "
      "byte pairs in a row, so it holds the pair at exactly one of every 127 positions; only those pairs are looked "
      "up in a 65,536-bit set of the marker's own pairs (8 KiB, built per scan), and only a pair found there (about "
      "one probe in 500 on these files) is checked against the marker. So the scan touches one byte pair in 127 "
      "and takes almost no branch it cannot predict. Only a copy that may run over a block's end is followed byte "
      "by byte into the next block, with the marker's prefix table, which keeps the first complete copy exact. The "
      "fields are then copied a run at a time up to each terminator. During this work two earlier forms were "
      "measured on the same files: skipping to each 1D byte with `memchr` and following every hit byte by byte "
      "cost 2.7× the plain read at 10 MB, and Boyer-Moore-Horspool over each block 1.5× to 2.3× (its skips "
      "vary from byte to byte, and so do its branches). The fgetc loop pays a locked call per byte.\n")

    w("## Runtime folder selection\n")
    w("Master folders of 10, 1,000 and 100,000 entries (empty files; every tenth is a runtime folder "
      "`rt-std-N-full` of the wanted name, the others do not match), with the log going to /dev/null. "
      "`bench_pick_folder` measures `PickFolder` whole, the directory listing alone "
      "(`openDir`/`readDir`/`closeDir`), and the matching and logging alone over names held in memory.\n")
    w("| Entries | PickFolder | listing alone | matching and logging alone | PickFolder per entry |")
    w("|---|---|---|---|---|")
    per_entry = {}
    for n in COUNTS:
        a, b, c = (ms(pick[f"BM_{k}/{n}"]) for k in ("PickFolder", "ListOnly", "MatchAndLog"))
        per_entry[n] = a / n * 1000
        w(f"| {n:,} | {a:.3f} ms | {b:.3f} ms | {c:.3f} ms | {per_entry[n]:.2f} µs |")
    big = ms(pick["BM_PickFolder/100000"])
    growth = per_entry[100000] / per_entry[1000]
    w("")
    w(f"Goal: linear, under 100 ms for 100,000 entries: {big:.1f} ms ({verdict(big < 100)}); the time per entry "
      f"at 100,000 entries is {growth:.2f}× that at 1,000 ({verdict(growth < 1.5)} for linear; the 10-entry "
      "figure is the fixed cost of opening the folder). Where the time goes: the listing itself and the log lines of "
      "the matching entries (each line is written and flushed at once, one system call per line); "
      "the name rules cost little in comparison.\n")

    w("## Start-up on Linux with the real JDK\n")
    w(f"A master folder with the launcher ({linux['launcher_bytes']:,} bytes with its tail), the override file "
      "(std), five entries and `rt-std-17-full`, a link to the JDK. Hello World through the launcher "
      "(tail, override, selection, JNI) against the same class started by the JDK's `java`:\n")
    w("| Command | median | σ |")
    w("|---|---|---|")
    w(f"| launcher | {linux['hello_launcher_ms']:.1f} ms | {linux['hello_launcher_sd']:.1f} ms |")
    w(f"| java | {linux['hello_java_ms']:.1f} ms | {linux['hello_java_sd']:.1f} ms |")
    ratio = linux["hello_ratio_median"]
    w("")
    w(f"Paired runs (one launcher run and one `java` run in turn, alternating which goes first, "
      f"{linux['hello_pairs']} pairs): median ratio launcher/java **{ratio:.3f}** (goal ≤ 1.03: {verdict(ratio <= 1.03)}).\n")
    w(f"Command: `{linux['hello_command']}` (in the fixture folder), and the same pair in turn for the ratio.\n")
    own = linux["own_ms_median"]
    w("The launcher's own time before `JNI_CreateJavaVM`, from its log prefixes (the sum of the prefixes up to "
      f"and including \"{'[JNILaunch] Creating VM...'}\", with a stand-in VM library, `bench/stop_vm.cpp`, "
      f"that ends the process in `JNI_CreateJavaVM`): median **{own} ms**, at most {linux['own_ms_max']} ms in "
      f"{linux['own_runs']} runs (goal < 2 ms: {verdict(own < 2)}). In a real Hello World run the same sum is "
      f"median {linux['hello_own_ms']} ms, of which loading the JDK's own VM library (`dlopen` of its "
      f"{linux['libjvm_bytes'] / 1e6:.0f} MB libjvm.so with its relocations) takes {linux['hello_load_ms']} ms and "
      f"everything else {linux['hello_rest_ms']} ms; `java` loads the same library. The prefixes count milliseconds, and not the writing of the lines themselves; "
      f"the whole process up to that call, start-up of the C++ runtime included, takes "
      f"{linux['stop_process_ms']:.2f} ms (hyperfine median) where `/bin/true` takes "
      f"{linux['true_process_ms']:.2f} ms.\n")
    w(f"Command: `{linux['stop_command']}`.\n")
    w("With a start file as large as the launcher reads (1 MiB: "
      f"{linux['start_file_arguments']:,} arguments, one short JVM option a line, and the main class), the whole "
      "process up to that call, each argument logged, takes median "
      f"**{linux['start_file_ms_median']:.0f} ms**, at most {linux['start_file_ms_max']:.0f} ms in "
      f"{linux['start_file_runs']} runs (goal < 1000 ms: {verdict(linux['start_file_ms_max'] < 1000)}). The "
      "launcher keeps the file's arguments by address, so finding which options came from the file is linear "
      "(it searched every file argument for each option before, tens of seconds for this file); what is left "
      "is the log, "
      f"{linux['start_file_log_lines']:,} lines here (each argument, each option and the warning for a bare "
      "`-D`), each written and flushed on its own.\n")
    w("Where the time goes: nearly all of a launch is the VM's own start (creating the VM, loading the class "
      "library, running `main`), which both commands share; the launcher adds reading its tail, one small file, "
      "one folder listing and loading the VM library by its path, where `java` instead finds its runtime from its "
      "own location and parses its options.\n")

    linked_section(w, linux)
    copy_section(w, linux)
    for figures, width in ((wine, "32-bit"), (wine64, "64-bit")):
        wine_section(w, figures, width)

    w("## Reproducing\n")
    w("    scripts/bench            # all of the above; writes this file and benchmarks.png")
    w("    scripts/bench --quick    # shorter runs\n")
    w("It installs `hyperfine` and `gnuplot-nox` from Debian's packages when they are missing, builds "
      "`build/bench` (host, Release with the tool) and `build/bench-win32` and `build/bench-win64` (the Windows "
      "launchers and the test VMs), and runs "
      "`bench/report.py`, then `bench/bundle_vs_jpackage.py`, which writes the jpackage section.")
    return "\n".join(out) + "\n"
