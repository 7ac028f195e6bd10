#include "tools/tailpack/files/temporary_output.h"

#include <random>
#include <string>
#include <system_error>

#include "platform/tool_system.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kMark[] = ".tailpack-";
constexpr const char kEnd[] = ".tmp";

// The one guard that lives, if any; the tool writes one output at a time.
TemporaryGuard* activeGuard = nullptr;

bool allDigits(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The process id in a temporary's name for `target`, or 0 when the name is
// not one.
long temporaryOwner(const std::string& name, const std::string& targetName) {
    const std::string start = targetName + kMark;
    const size_t endSize = sizeof kEnd - 1;
    if (name.size() <= start.size() + endSize || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - endSize, endSize, kEnd) != 0) {
        return 0;
    }
    const std::string middle = name.substr(start.size(), name.size() - start.size() - endSize);
    const size_t dash = middle.find('-');
    if (dash == std::string::npos || !allDigits(middle.substr(0, dash)) || !allDigits(middle.substr(dash + 1))) {
        return 0;
    }
    return std::stol(middle.substr(0, dash));
}

}  // namespace

fs::path temporarySibling(const fs::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    fs::path name = target.filename();
    name += kMark + std::to_string(currentProcessId()) + "-" + std::to_string(generator() % 1000000000ull) + kEnd;
    return target.parent_path() / name;
}

std::vector<fs::path> removeStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string targetName = target.filename().string();
    std::vector<fs::path> stale;
    std::error_code code;
    fs::directory_iterator entry(folder, code);
    for (; !code && entry != fs::directory_iterator(); entry.increment(code)) {
        const long owner = temporaryOwner(entry->path().filename().string(), targetName);
        if (owner != 0 && owner != currentProcessId() && !processRunning(owner)) {
            stale.push_back(target.parent_path() / entry->path().filename());
        }
    }
    std::vector<fs::path> removed;
    for (const fs::path& path : stale) {
        std::error_code failed;
        fs::remove_all(path, failed);
        if (!failed) removed.push_back(path);
    }
    return removed;
}

TemporaryGuard::TemporaryGuard() {
    activeGuard = this;
    noteTerminationSignals();
}

TemporaryGuard::~TemporaryGuard() {
    removeTemporary();
    activeGuard = nullptr;
    restoreTerminationSignals();
    const int signal = notedTerminationSignal();
    if (signal != 0) endBySignal(signal);
}

void TemporaryGuard::track(const fs::path& temporary) { temporary_ = temporary; }

void TemporaryGuard::keep() { temporary_.clear(); }

void TemporaryGuard::removeTemporary() {
    if (temporary_.empty()) return;
    std::error_code ignored;
    fs::remove_all(temporary_, ignored);
    temporary_.clear();
}

void stopIfInterrupted() {
    const int signal = notedTerminationSignal();
    if (signal == 0 || activeGuard == nullptr) return;
    activeGuard->removeTemporary();
    restoreTerminationSignals();
    endBySignal(signal);
}
