// Copies a folder tree for a distribution: symbolic links are followed, so
// that the copy holds the files themselves; links that lead nowhere are
// skipped, since they carry nothing. Files and folders keep their
// modification times: a Java runtime checks its class data archive against
// the time of its modules file, and other tools compare times as well. The
// copy may stop between two entries for an interruption (temporary_output.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Copies the contents of `from` into the new folder `to`. False with a reason
// for a failed copy, a special file (device, socket, pipe) or a loop of
// links. `skipped` receives the links that lead nowhere.
// Copies one file to the new file `to`, with its permissions and modification
// time; false with a reason.
bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error);

bool copyTree(const std::filesystem::path& from, const std::filesystem::path& to,
              std::vector<std::filesystem::path>* skipped, std::string* error);

// Replaces every symbolic link under `folder` with a copy of what it leads to
// (a file, or a folder copied as copyTree does), so that the tree holds no
// link that a package would carry out of it: jlink leaves a runtime's
// legal/<module>/ files as links into legal/java.base/. A link that leads
// nowhere is removed, since it carries nothing. False with a reason.
bool replaceLinksWithCopies(const std::filesystem::path& folder, std::string* error);
