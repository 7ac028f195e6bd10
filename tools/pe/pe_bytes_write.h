// Little-endian writes into a file's bytes; the caller checks the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void writeLe16(std::vector<unsigned char>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<unsigned char>(value);
    bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

inline void writeLe32(std::vector<unsigned char>& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Appends at the end, growing the bytes.
inline void appendLe16(std::vector<unsigned char>& bytes, uint16_t value) {
    bytes.resize(bytes.size() + 2);
    writeLe16(bytes, bytes.size() - 2, value);
}

inline void appendLe32(std::vector<unsigned char>& bytes, uint32_t value) {
    bytes.resize(bytes.size() + 4);
    writeLe32(bytes, bytes.size() - 4, value);
}
