// Files the benchmarks read, made when they start (never committed): launcher
// files of a given size with a tail at the end, and master folders.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The folder the data goes to: $LAUNCHER_BENCH_DATA, else a folder in the
// system's temporary folder.
std::filesystem::path benchDataFolder();

// A file of `size` bytes: pseudo-random image bytes (no copy of the marker)
// followed by a complete tail (`appName` first) at the very end.
std::filesystem::path launcherFileOfSize(size_t size, const std::string& appName);
