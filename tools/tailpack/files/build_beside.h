// OUT built in a folder of its own beside it, then renamed into place: OUT is
// either left as it was or holds all of the new one, also after a failure,
// an interruption (Ctrl-C, SIGTERM, SIGHUP) or a crash, and no temporary
// stays behind (see temporary_output.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

// What fills the new folder: it writes into `folder`, makes sure that what
// is to become OUT is on the disk, and names it in `result`: the folder
// itself, or a file or folder inside it. False with a reason.
using BesideBuild =
    std::function<bool(const std::filesystem::path& folder, std::filesystem::path* result, std::string* error)>;

// Makes the new folder beside `out` (OUT.tailpack-PID-N.tmp), lets `build`
// fill it, renames its result to `out` and waits until `out`'s folder lists
// it. The folder, and whatever stays in it, is removed on every path.
bool buildBesideOut(const std::filesystem::path& out, const BesideBuild& build, std::string* error);
