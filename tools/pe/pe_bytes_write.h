// Little-endian writes into a file's bytes; the caller checks the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void writeLe32(std::vector<unsigned char>& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}
