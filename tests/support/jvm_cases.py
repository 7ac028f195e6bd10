"""Expected log lines of the Java launch, shared by the Linux and Windows tests."""

from harness import PREFIX


def load_lines(library_folder, sep, library_file, found=None, loaded="server", reports=()):
    """The lines of the VM library loading.

    found: the variant whose probe finds its file (None: neither).
    loaded: the variant that loads (None: neither).
    reports: the report lines of the failed loads, each followed by the empty
    line that the system's own line break leaves.
    """
    lines = [f"[JNILaunch] Bin folder is {library_folder}"]
    server_probe = f"server{sep}{library_file}"
    client_probe = f"client{sep}{library_file}"
    if found == "server":
        lines.append(f"[Utils] File exists: {server_probe}")
    else:
        lines.append(f"[Utils] File does NOT exist: {server_probe}")
        if found == "client":
            lines.append(f"[Utils] File exists: {client_probe}")
        else:
            lines.append(f"[Utils] File does NOT exist: {client_probe}")
    if found is not None:
        lines.append(f"[Utils] Located DLL ({server_probe if found == 'server' else client_probe})")
    for report in reports:
        lines += [report, ""] if report.endswith("\r") else [report]
    if loaded is None:
        lines.append("[Extractor] [SEVERE] Unable to load existing JVM dll.")
    else:
        path = f"{library_folder}{sep}{loaded}{sep}{library_file}"
        lines.append(f"[Extractor] Successfully loaded DLL ({path}). JVM looks good.")
    return lines


def invocation_lines(jvm_options, class_path, app_args, cp_sep, main_class):
    """From the launch call's heading to the line before main runs."""
    lines = ["[JNILaunch] ------- JNI Launch call -------"]
    lines += [f"[JNILaunch] JVM Argument {i} = {o}" for i, o in enumerate(jvm_options)]
    lines += [f"[JNILaunch] CP Argument {i} = {e}" for i, e in enumerate(class_path)]
    lines += [f"[JNILaunch] App Argument {i} = {a}" for i, a in enumerate(app_args)]
    options = ([f"-Djava.class.path={cp_sep.join(class_path)}"] if class_path else []) + list(jvm_options)
    lines += [f"[JNILaunch] JNI Option {i}={o}" for i, o in enumerate(options)]
    slashed = main_class.replace(".", "/")
    lines += [
        "[JNILaunch] Creating VM...",
        "[JNILaunch] Created VM.",
        f"[JNILauncher] Searching for clazz {slashed}",
        f"[JNILauncher] Searching for main method {slashed}",
    ]
    lines += [f"[JNILauncher] Set argument {i} to {a}" for i, a in enumerate(app_args)]
    lines += ["[JNILauncher] About to execute static void method.", "[Utils] Closing logging file."]
    return lines


# Java 25's main forms (java_fixtures.MAIN_FORMS): the main class, its arguments and the line it prints.
MAIN_FORM_CASES = [
    ("app.InstanceMain", ["one", "two"], "app: instance main with 2 arguments"),
    ("app.StaticWithoutArguments", ["one"], "app: static main without arguments"),
    ("Compact", [], "app: compact source file"),
]


END_LINES = ["[JNILauncher] Run complete.", "[JNILauncher] Destroying runtime.", "[JNILauncher] Done!"]


def launcher_lines(stdout: bytes):
    """Only the launcher's own (prefixed) lines, prefixes removed, as Latin-1."""
    lines = stdout.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    kept = []
    for line in lines:
        if PREFIX.match(line):
            kept.append(PREFIX.sub(b"", line).decode("latin-1"))
        elif line in (b"", b"\r") and kept and kept[-1].endswith("\r"):
            # the empty line after a report that kept the system's line break
            kept.append(line.decode("latin-1"))
    return kept


def after(lines, first):
    """The lines from `first` on (empty when it is missing)."""
    return lines[lines.index(first):] if first in lines else []
