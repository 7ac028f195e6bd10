// What the tool reads of a zip archive (a jar) itself: the names of its
// entries from the central directory, and an entry's bytes, stored or
// deflated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localHeader = 0;  // the offset of its local header
};

// The entries of the archive `bytes`, in the central directory's order;
// false with a reason for bytes that are no zip archive or a damaged one,
// such as one whose entries share a local header or bytes (so that each
// entry read is inflated once). A name may stand for two entries.
bool readZipEntries(const std::vector<unsigned char>& bytes, std::vector<ZipEntry>* entries, std::string* error);

// The bytes of one entry of `archive`; false with a reason.
bool readZipEntry(const std::vector<unsigned char>& archive, const ZipEntry& entry, std::vector<unsigned char>* bytes,
                  std::string* error);
