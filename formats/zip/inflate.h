// The deflate format's decoder (stored, fixed and dynamic Huffman blocks), for
// the few jar entries the tool reads itself, such as the manifest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Decodes the raw deflate stream `data` (no zlib or gzip header) into `out`;
// false with a reason for a damaged stream or one that would decode to more
// than `limit` bytes.
bool inflateBytes(const unsigned char* data, size_t size, size_t limit, std::vector<unsigned char>* out,
                  std::string* error);
