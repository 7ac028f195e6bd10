// What the user is shown of a launch that fails while nobody reads the log: a
// launcher started from Explorer, a shortcut or a pinned icon has no standard
// output, so its lines go nowhere and the launch would end without a word.
#pragma once

#include <string>

#include "diag/launch_outcome.h"

// Names the application in the notice's title: the launcher's file name
// first, the tail's App Name once read. An empty name keeps the one before.
void nameFailingApplication(const std::string& name);

// A text of the failing step's own (an exception's Throwable.toString()),
// shown after its plain words.
void noteFailureDetail(const std::string& detail);

// The title and the text a notice of `outcome` shows now: the failing step
// in plain words, then the last lines of the log.
std::string failureNoticeTitle();
std::string failureNoticeText(LaunchOutcome outcome);

// When the log reaches nobody (no log, or a stream without a reader; a log
// file when the launcher has no standard output), shows the notice and
// returns once the user dismissed it; otherwise does nothing. Called right before the
// process ends with a failure code (1 or 3), so once per process.
void noticeLaunchFailure(LaunchOutcome outcome);
