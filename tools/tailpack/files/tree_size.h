// What a folder tree holds: its regular files and their bytes.
#pragma once

#include <cstdint>
#include <filesystem>

struct TreeSize {
    uint64_t bytes = 0;
    uint64_t files = 0;
};

// The regular files of a tree and their bytes, links followed as copyTree
// follows them: what a copy of it holds.
TreeSize measureTree(const std::filesystem::path& root);
uint64_t treeSize(const std::filesystem::path& root);
