// The bounded reader of NUL-terminated strings, used for the wrapper tail's
// fields and the runtime-name override file.
#pragma once

#include <cstddef>
#include <string>

#include "tail/byte_source.h"

struct ReadStringResult {
    std::string value;     // the bytes stored, at most capacity - 1 of them
    bool tooLong = false;  // the string reached capacity - 1 bytes; its rest stays in the stream
};

// Reads bytes up to a zero byte (consumed) or the end of the stream. After
// capacity - 1 stored bytes it stops with tooLong set, leaving the rest of the
// string, terminator included, for the next read. Capacities below 2 are
// treated as 2.
ReadStringResult readString(ByteSource& source, size_t capacity);

// The warning for a too-long string, without prefix and without a flush:
// "***WARNING - STRING TOO LONG FOR ALLOC count>capacity! (READSTRING) [text]".
void printStringTooLong(const ReadStringResult& result, size_t capacity);
