// What a folder tree holds: its regular files and their bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct TreeSize {
    uint64_t bytes = 0;
    uint64_t files = 0;
};

// The regular files of a tree and their bytes, links followed as copyTree
// follows them: what a copy of it holds.
TreeSize measureTree(const std::filesystem::path& root);
uint64_t treeSize(const std::filesystem::path& root);

// A size in bytes as the tool's lines show it: "12.3 MB", in millions of bytes.
std::string megabytes(uint64_t bytes);
