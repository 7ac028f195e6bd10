"""Faults around the Linux launcher, run natively. Files that root could read
anyway are read by an unprivileged user (nobody) when the tests run as root."""

import os
import pwd
import subprocess
import unittest

from harness import Fixture, Result, host_build, run_native, tail_bytes
from faults_cases import FaultCases


def as_unprivileged():
    """A preexec function that drops to nobody when running as root, else None."""
    if os.geteuid() != 0:
        return None
    nobody = pwd.getpwnam("nobody")

    def drop():
        os.setgroups([])
        os.setgid(nobody.pw_gid)
        os.setuid(nobody.pw_uid)
    return drop


class LinuxFaults(FaultCases, Fixture):
    launcher = host_build() / "launcher"
    name = "run"
    sep = "/"

    def run_launcher(self, exe, args=()):
        return run_native(exe, args)

    def native(self, path):
        return str(path)

    def run_restricted(self, exe, args=()):
        self.dir.chmod(0o755)  # the unprivileged user must reach the fixture
        proc = subprocess.run([str(exe), *args], preexec_fn=as_unprivileged(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        return Result(proc)

    def test_own_file_unreadable(self):
        exe = self.place("Tool/launch/run", tail_bytes())
        exe.chmod(0o111)  # it can be started, not read
        result = self.run_restricted(exe, ["Main"])
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines, self.start_lines(exe, ["Main"]) + [
            f"Failed to extract wrapper tail - couldn't open file {exe}"])

    def test_own_file_vanished(self):
        """The launcher runs from a file that no longer has its name: started
        from an open descriptor after the name was removed."""
        exe = self.place("Tool/jre/bin/run", tail_bytes())
        fd = os.open(exe, os.O_RDONLY)
        self.addCleanup(os.close, fd)
        exe.unlink()
        proc = subprocess.run([str(exe), "Main"], executable=f"/proc/self/fd/{fd}", pass_fds=(fd,),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        result = Result(proc)
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines, self.start_lines(exe, ["Main"]) + [
            f"Failed to extract wrapper tail - couldn't open file {exe}"])

    def test_unreadable_master_folder(self):
        exe = self.place("Tool/launch/run", tail_bytes())
        self.mkdir("Tool/rt-std-17-full")
        self.write("Tool/BrindleApps/JreNameOverride", b"std")
        tool = self.dir / "Tool"
        tool.chmod(0o311)  # it can be passed through, not listed
        self.addCleanup(tool.chmod, 0o755)
        result = self.run_restricted(exe)
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.lines[-4:], self.unlisted_master_lines(str(tool)))


if __name__ == "__main__":
    unittest.main()
