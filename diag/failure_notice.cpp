#include "diag/failure_notice.h"

#include "diag/log.h"
#include "platform/platform.h"

namespace {

// What the failing step knows beyond its plain words.
std::string& failureDetail() {
    static std::string detail;
    return detail;
}

// The application's name, as far as the launch has come to know it.
std::string& failureTitle() {
    static std::string title;
    return title;
}

// The failing step in plain words, from the list of outcomes.
const char* stepText(LaunchOutcome outcome) {
    const char* notice = launchOutcomeFacts(outcome).notice;
    return notice != nullptr ? notice : "The Java application could not be started.";
}

}  // namespace

void nameFailingApplication(const std::string& name) {
    if (!name.empty()) failureTitle() = name;
}

std::string failureNoticeTitle() { return failureTitle(); }

void noteFailureDetail(const std::string& detail) { failureDetail() = detail; }

std::string failureNoticeText(LaunchOutcome outcome) {
    std::string text = stepText(outcome);
    if (!failureDetail().empty()) text += "\n\n" + failureDetail();
    text += "\n\nThe last lines of its log:\n";
    for (std::string line : logState().recentLines) {
        // A system's message text brings its own CR LF.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        text += "\n";
        text += line;
    }
    return text;
}

void noticeLaunchFailure(LaunchOutcome outcome) {
    // An uncaught exception is the application's own end, after a launch that
    // worked; the VM has described it on the application's error stream.
    if (launchOutcomeFacts(outcome).notice == nullptr) return;
    // The log's own target decides, not standard output alone: a notice when
    // its lines go nowhere (LogTarget none, a file that could not be opened,
    // a standard stream the launcher was started without). A log file keeps
    // them for later, but whoever started the launcher without standard
    // streams (a double click) waits for a word now: they get the notice too.
    FILE* out = logState().out;
    bool reached = out != nullptr && platform().streamReachesReader(out);
    if (reached && out != stdout && out != stderr) reached = platform().streamReachesReader(stdout);
    if (reached) return;
    platform().showFailureMessage(failureTitle(), failureNoticeText(outcome));
}
