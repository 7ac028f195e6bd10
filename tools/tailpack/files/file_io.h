// Whole-file reads and all-or-nothing, durable writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The permissions of what the tool writes: programs and start scripts
// (rwxr-xr-x), files that others may read (rw-r--r--), and files for the tool
// itself (rw-------).
constexpr std::filesystem::perms kProgramPermissions =
    std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
    std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
constexpr std::filesystem::perms kReadablePermissions =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
    std::filesystem::perms::others_read;
constexpr std::filesystem::perms kOwnerPermissions =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// The system's reason for a failure, in the words of the tool's lines where
// the user should recognise it at once: "no space left on device".
std::string reasonText(const std::error_code& code);

// Reads a regular file's bytes; false with a reason (a folder is refused).
bool readFileBytes(const std::filesystem::path& path, std::vector<unsigned char>* bytes, std::string* error);

// Writes the bytes to a new temporary file beside `target` (see
// temporary_output.h), gives it the permissions, waits until it is on the
// disk and renames it into place, so that `target` is either left as it was
// or holds all the bytes, also after a crash. False with a reason; the
// temporary file is removed on every failure and on an interruption.
bool writeFileAtomically(const std::filesystem::path& target, const std::vector<unsigned char>& bytes,
                         std::filesystem::perms permissions, std::string* error);

// Creates a new file (never replacing one) holding the bytes, on the disk when
// this returns; false with a reason, and no file.
bool writeNewFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                  std::filesystem::perms permissions, std::string* error);

// Waits until every file and folder of a tree that the tool wrote is on the
// disk, with one sync for all of them; false with a reason.
bool syncTree(const std::filesystem::path& root, std::string* error);

// Waits until `path`'s folder lists it (after a rename); false with a reason.
bool syncParent(const std::filesystem::path& path, std::string* error);
