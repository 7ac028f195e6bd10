// The temporary outputs of write, stamp and bundle: a file or a folder beside
// OUT, named "OUT.tailpack-PID-N.tmp", that becomes OUT by a rename. None may
// stay behind: not after a failure, not after an interruption (Ctrl-C,
// SIGTERM, SIGHUP), and, by its name, not after a run that was killed or a
// machine that stopped, since the next run for the same OUT removes it.
#pragma once

#include <filesystem>
#include <vector>

// A name beside `target` that no file has yet: the target's name, the tool's
// mark with the process id, and a random number.
std::filesystem::path temporarySibling(const std::filesystem::path& target);

// Removes the temporaries beside `target` whose process no longer runs, and
// gives their paths. Those of running processes, and names of any other form,
// are left alone.
std::vector<std::filesystem::path> removeStaleTemporaries(const std::filesystem::path& target);

// While a guard lives, the termination signals are noted instead of ending
// the tool. When one was noted, the tool ends by it at the next safe point
// (stopIfInterrupted) or when the guard ends, after the temporary is removed.
// A guard that ends without keep() removes its temporary in any case.
class TemporaryGuard {
public:
    TemporaryGuard();
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;
    ~TemporaryGuard();

    // The temporary to remove, named before it is made: a path with this
    // process's id can only be this run's or a stale one.
    void track(const std::filesystem::path& temporary);

    // The temporary was renamed into place; there is nothing to remove.
    void keep();

private:
    void removeTemporary();
    friend void stopIfInterrupted();

    std::filesystem::path temporary_;
};

// A point where the tool may stop: when a termination signal was noted while
// a guard lives, removes its temporary and ends the tool by the signal.
void stopIfInterrupted();
