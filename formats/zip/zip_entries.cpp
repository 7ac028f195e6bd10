#include "formats/zip/zip_entries.h"

#include <algorithm>

#include "formats/failure.h"
#include "formats/zip/inflate.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// More than a manifest or a class file the tool reads could need.
constexpr uint64_t kLargestEntryRead = 64u << 20;

uint64_t littleEndian(const std::vector<unsigned char>& bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

bool fits(const std::vector<unsigned char>& bytes, uint64_t at, uint64_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

// The end record: the last one, since a comment may follow it.
bool findEnd(const std::vector<unsigned char>& bytes, size_t* at) {
    if (bytes.size() < kEndSize) return false;
    const size_t lowest = bytes.size() > kEndSize + 0xFFFF ? bytes.size() - kEndSize - 0xFFFF : 0;
    for (size_t i = bytes.size() - kEndSize + 1; i-- > lowest;) {
        if (littleEndian(bytes, i, 4) == kEndSignature) {
            *at = i;
            return true;
        }
    }
    return false;
}

// Zip64's values for an entry whose 32-bit fields are full.
void readZip64Extra(const std::vector<unsigned char>& bytes, size_t at, size_t length, ZipEntry* entry) {
    const size_t end = at + length;
    while (at + 4 <= end) {
        const uint64_t id = littleEndian(bytes, at, 2);
        const size_t size = static_cast<size_t>(littleEndian(bytes, at + 2, 2));
        size_t field = at + 4;
        at = field + size;
        if (id != 1 || at > end) continue;
        for (uint64_t* value : {&entry->size, &entry->compressedSize, &entry->localHeader}) {
            if (*value != 0xFFFFFFFF) continue;
            if (field + 8 > at) return;
            *value = littleEndian(bytes, field, 8);
            field += 8;
        }
    }
}

// Each entry's bytes are its own. A directory that points two entries at
// one local header, or at bytes another's span, makes a reader inflate the
// same bytes once for each entry (a zip bomb: a few MB that inflate to
// gigabytes, or take hours); such an archive is damaged. A name given to two
// entries of their own bytes is not: jar writers that add rather than replace
// make such jars, and java reads them (the last of the name wins).
bool checkDistinctEntries(const std::vector<unsigned char>& bytes, const std::vector<ZipEntry>& entries,
                          std::string* error) {
    struct Span {
        uint64_t start;
        uint64_t end;  // past the entry's data
        const ZipEntry* entry;
    };
    std::vector<Span> spans;
    for (const ZipEntry& entry : entries) {
        const uint64_t at = entry.localHeader;
        if (!fits(bytes, at, kLocalSize) || littleEndian(bytes, at, 4) != kLocalSignature) {
            return fail(error, "the local header of " + entry.name + " is damaged");
        }
        const uint64_t data = at + kLocalSize + littleEndian(bytes, at + 26, 2) + littleEndian(bytes, at + 28, 2);
        if (!fits(bytes, data, entry.compressedSize)) return fail(error, entry.name + " ends past the archive");
        spans.push_back({at, data + entry.compressedSize, &entry});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    // Sorted by their starts, two spans that overlap include two neighbours that do.
    for (size_t i = 1; i < spans.size(); ++i) {
        const Span& before = spans[i - 1];
        const Span& span = spans[i];
        if (span.start == before.start) {
            return fail(error,
                        "its entries " + before.entry->name + " and " + span.entry->name + " share one local header");
        }
        if (span.start < before.end) {
            return fail(error, "its entries " + before.entry->name + " and " + span.entry->name + " overlap");
        }
    }
    return true;
}

}  // namespace

bool readZipEntries(const std::vector<unsigned char>& bytes, std::vector<ZipEntry>* entries, std::string* error) {
    entries->clear();
    size_t end = 0;
    if (!findEnd(bytes, &end)) return fail(error, "it is no zip archive");
    uint64_t count = littleEndian(bytes, end + 10, 2);
    uint64_t offset = littleEndian(bytes, end + 16, 4);
    if ((count == 0xFFFF || offset == 0xFFFFFFFF) && end >= 20 &&
        littleEndian(bytes, end - 20, 4) == kEnd64LocatorSignature) {
        const uint64_t record = littleEndian(bytes, end - 12, 8);
        if (!fits(bytes, record, 56) || littleEndian(bytes, record, 4) != kEnd64Signature) {
            return fail(error, "its zip64 directory record is damaged");
        }
        count = littleEndian(bytes, record + 32, 8);
        offset = littleEndian(bytes, record + 48, 8);
    }
    uint64_t at = offset;
    for (uint64_t i = 0; i < count; ++i) {
        if (!fits(bytes, at, kCentralSize) || littleEndian(bytes, at, 4) != kCentralSignature) {
            return fail(error, "its central directory is damaged");
        }
        const size_t nameLength = static_cast<size_t>(littleEndian(bytes, at + 28, 2));
        const size_t extraLength = static_cast<size_t>(littleEndian(bytes, at + 30, 2));
        const size_t commentLength = static_cast<size_t>(littleEndian(bytes, at + 32, 2));
        if (!fits(bytes, at + kCentralSize, nameLength + extraLength + commentLength)) {
            return fail(error, "its central directory is damaged");
        }
        ZipEntry entry;
        entry.method = static_cast<uint16_t>(littleEndian(bytes, at + 10, 2));
        entry.compressedSize = littleEndian(bytes, at + 20, 4);
        entry.size = littleEndian(bytes, at + 24, 4);
        entry.localHeader = littleEndian(bytes, at + 42, 4);
        const size_t name = static_cast<size_t>(at + kCentralSize);
        entry.name.assign(bytes.begin() + name, bytes.begin() + name + nameLength);
        readZip64Extra(bytes, name + nameLength, extraLength, &entry);
        entries->push_back(std::move(entry));
        at += kCentralSize + nameLength + extraLength + commentLength;
    }
    return checkDistinctEntries(bytes, *entries, error);
}

bool readZipEntry(const std::vector<unsigned char>& archive, const ZipEntry& entry, std::vector<unsigned char>* bytes,
                  std::string* error) {
    bytes->clear();
    const uint64_t at = entry.localHeader;
    if (!fits(archive, at, kLocalSize) || littleEndian(archive, at, 4) != kLocalSignature) {
        return fail(error, "the local header of " + entry.name + " is damaged");
    }
    const uint64_t data = at + kLocalSize + littleEndian(archive, at + 26, 2) + littleEndian(archive, at + 28, 2);
    if (!fits(archive, data, entry.compressedSize)) return fail(error, entry.name + " ends past the archive");
    if (entry.size > kLargestEntryRead) return fail(error, entry.name + " is too large to read");
    const unsigned char* start = archive.data() + data;
    if (entry.method == 0) {
        // A stored entry's two sizes are one; where they disagree, neither is read.
        if (entry.compressedSize != entry.size) {
            return fail(error, entry.name + " is stored, but its directory gives it two sizes");
        }
        bytes->assign(start, start + entry.compressedSize);
        return true;
    }
    if (entry.method != 8) {
        return fail(error, entry.name + " is compressed by method " + std::to_string(entry.method) +
                               ", which the tool does not read");
    }
    std::string reason;
    if (!inflateBytes(start, static_cast<size_t>(entry.compressedSize), static_cast<size_t>(entry.size), bytes,
                      &reason)) {
        return fail(error, entry.name + ": " + reason);
    }
    if (bytes->size() != entry.size) return fail(error, entry.name + " decodes to a size its directory does not give");
    return true;
}
