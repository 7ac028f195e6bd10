#include "tail/byte_source.h"

namespace {
constexpr size_t kBlockSize = 1u << 16;
}

ByteSource byteSourceFromFile(FILE* file) {
    ByteSource source;
    source.file = file;
    source.buffer.resize(kBlockSize);
    return source;
}

ByteSource byteSourceFromMemory(const void* data, size_t size) {
    ByteSource source;
    source.data = static_cast<const unsigned char*>(data);
    source.size = size;
    return source;
}

bool refill(ByteSource& source) {
    if (source.size > 0) return true;
    if (source.ended || source.file == nullptr) {
        source.ended = true;
        return false;
    }
    size_t read = std::fread(source.buffer.data(), 1, source.buffer.size(), source.file);
    if (read == 0) {
        source.ended = true;
        return false;
    }
    source.data = source.buffer.data();
    source.size = read;
    return true;
}
