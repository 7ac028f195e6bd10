// Whole-file reads and all-or-nothing writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Reads a regular file's bytes; false with a reason (a folder is refused).
bool readFileBytes(const std::filesystem::path& path, std::vector<unsigned char>* bytes, std::string* error);

// A name beside `target` that no file has yet: the target's name, a dot-marked
// tag and a random number.
std::filesystem::path temporarySibling(const std::filesystem::path& target);

// Writes the bytes to a new temporary file beside `target`, gives it the
// permissions and renames it into place, so that `target` is either left as
// it was or holds all the bytes. False with a reason; the temporary file is
// removed on every failure.
bool writeFileAtomically(const std::filesystem::path& target, const std::vector<unsigned char>& bytes,
                         std::filesystem::perms permissions, std::string* error);

// Creates a new file (never replacing one) holding the bytes; false with a reason.
bool writeNewFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                  std::filesystem::perms permissions, std::string* error);
