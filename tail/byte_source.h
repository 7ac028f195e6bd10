// A forward-only byte stream over an open file or a block of memory, read in
// large blocks so that scanning a launcher of many megabytes stays cheap.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

struct ByteSource {
    // Moves only: `data` may point into `buffer`, which a copy would not share.
    ByteSource() = default;
    ByteSource(ByteSource&&) = default;
    ByteSource& operator=(ByteSource&&) = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    FILE* file = nullptr;                 // nullptr for a memory source
    const unsigned char* data = nullptr;  // the bytes not yet consumed
    size_t size = 0;                      // how many of them
    std::vector<unsigned char> buffer;    // a file source's current block
    bool ended = false;                   // end of file, or a read error
};

ByteSource byteSourceFromFile(FILE* file);
ByteSource byteSourceFromMemory(const void* data, size_t size);

// Makes at least one byte available unless the stream has ended; false at the
// end. A read error ends the stream as its end would.
bool refill(ByteSource& source);

// The next byte (0..255), or -1 at the end of the stream.
inline int nextByte(ByteSource& source) {
    if (source.size == 0 && !refill(source)) return -1;
    --source.size;
    return *source.data++;
}
