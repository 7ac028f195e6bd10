#include "tail/tail_marker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The marker's bytes, each XORed with the key below. The key is read through a
// volatile object, so the compiler cannot fold the decoding into a constant.
const unsigned char kEncodedMarker[kTailMarkerSize] = {
    0xB8, 0xE6, 0x8F, 0xF5, 0xFE, 0xDF, 0xBA, 0xC1, 0x86, 0xE2, 0x84, 0x81, 0xB2, 0x97, 0x99, 0xF5, 0x84, 0xC9, 0xA1,
    0xC3, 0x8C, 0xF9, 0x8C, 0xDE, 0xAE, 0xFE, 0xBC, 0x96, 0x8A, 0xEA, 0xAA, 0xE8, 0x82, 0xFD, 0xBD, 0x81, 0xB0, 0x9C,
    0xEB, 0xDC, 0x8E, 0xD3, 0xB0, 0xFC, 0x98, 0xF2, 0xEC, 0xA5, 0xB4, 0x8C, 0xA0, 0xC0, 0x8E, 0xB5, 0xD5, 0xC3, 0xFB,
    0x88, 0xE5, 0xC5, 0xD0, 0xE6, 0x95, 0xAD, 0xC4, 0xEF, 0xD1, 0xDB, 0xE5, 0xBE, 0xF6, 0x9E, 0xF3, 0xE3, 0x92, 0xBB,
    0xEE, 0x89, 0xD7, 0xFC, 0x95, 0xE1, 0x9F, 0x99, 0x8A, 0xE1, 0xDD, 0x8E, 0x83, 0xC0, 0xD4, 0xD4, 0x9C, 0xD6, 0x80,
    0x86, 0xB5, 0xB1, 0xF4, 0x81, 0x94, 0xD5, 0xB5, 0xEF, 0xA8, 0xA0, 0xF2, 0x8F, 0xA3, 0xAF, 0xF6, 0x84, 0xE8, 0x89,
    0xB6, 0xA5, 0x93, 0x8C, 0xBF, 0xD1, 0xE2, 0x88, 0xBF, 0xF0, 0x89, 0x8A, 0xE7, 0xC6,
};

volatile unsigned char markerKey = 0xA5;

// Longest proper prefix of marker[0..i] that is also its suffix, for each i.
std::vector<size_t> prefixTable(const std::vector<unsigned char>& marker) {
    std::vector<size_t> table(marker.size(), 0);
    size_t length = 0;
    for (size_t i = 1; i < marker.size(); ++i) {
        while (length > 0 && marker[i] != marker[length]) length = table[length - 1];
        if (marker[i] == marker[length]) ++length;
        table[i] = length;
    }
    return table;
}

}  // namespace

std::vector<unsigned char> buildTailMarker() {
    std::vector<unsigned char> marker(kTailMarkerSize);
    unsigned char key = markerKey;
    for (size_t i = 0; i < kTailMarkerSize; ++i) marker[i] = static_cast<unsigned char>(kEncodedMarker[i] ^ key);
    return marker;
}

namespace {

// One step of the prefix automaton: the length of the longest marker prefix
// that ends with `byte`, given the `matched` bytes before it.
size_t advance(const std::vector<unsigned char>& marker, const std::vector<size_t>& table, size_t matched,
               unsigned char byte) {
    while (matched > 0 && byte != marker[matched]) matched = table[matched - 1];
    return byte == marker[matched] ? matched + 1 : matched;
}

// Which two-byte sequences occur in the marker, one bit for each of the 65536.
using PairSet = std::vector<uint64_t>;

PairSet markerPairs(const std::vector<unsigned char>& marker) {
    PairSet pairs(65536 / 64, 0);
    for (size_t j = 0; j + 1 < marker.size(); ++j) {
        unsigned pair = marker[j] << 8 | marker[j + 1];
        pairs[pair >> 6] |= uint64_t{1} << (pair & 63);
    }
    return pairs;
}

// The first complete copy of the marker in [begin, end), or nullptr. A copy of
// m bytes holds m - 1 byte pairs at consecutive positions, so it holds the
// pair at exactly one of the probe positions m-2, 2m-3, ... (a stride of
// m - 1): only those pairs are looked up, and only a pair that occurs in the
// marker (rare in other data) is followed to the copies it could belong to,
// the earliest first. Probes go from the start, so the first copy is found.
const unsigned char* findWholeMarker(const unsigned char* begin, const unsigned char* end,
                                     const std::vector<unsigned char>& marker, const PairSet& pairs) {
    const size_t m = marker.size();
    const size_t n = static_cast<size_t>(end - begin);
    if (m < 2) {
        const unsigned char* hit = std::search(begin, end, marker.begin(), marker.end());
        return hit != end ? hit : nullptr;
    }
    for (size_t probe = m - 2; probe + 1 < n; probe += m - 1) {
        unsigned pair = begin[probe] << 8 | begin[probe + 1];
        if ((pairs[pair >> 6] >> (pair & 63) & 1) == 0) continue;
        for (size_t j = m - 1; j-- > 0;) {
            if (marker[j] != begin[probe] || marker[j + 1] != begin[probe + 1]) continue;
            const size_t start = probe - j;
            if (start + m <= n && std::memcmp(begin + start, marker.data(), m) == 0) return begin + start;
        }
    }
    return nullptr;
}

}  // namespace

bool findTailMarker(ByteSource& source, const std::vector<unsigned char>& marker) {
    if (marker.empty()) return true;
    const std::vector<size_t> table = prefixTable(marker);
    const PairSet pairs = markerPairs(marker);
    size_t matched = 0;
    for (;;) {
        if (!refill(source)) return false;
        if (matched == 0) {
            // A whole block at once: the first complete copy inside it, if any.
            const unsigned char* begin = source.data;
            const unsigned char* end = begin + source.size;
            const unsigned char* hit = findWholeMarker(begin, end, marker, pairs);
            if (hit != nullptr) {
                size_t used = static_cast<size_t>(hit - begin) + marker.size();
                source.data += used;
                source.size -= used;
                return true;
            }
            // None: a copy may still begin in the block's last bytes and run on into the next block.
            size_t carried = source.size < marker.size() - 1 ? source.size : marker.size() - 1;
            for (const unsigned char* at = end - carried; at < end; ++at)
                matched = advance(marker, table, matched, *at);
            source.data = end;
            source.size = 0;
            continue;
        }
        // A copy that began in an earlier block: follow it byte by byte until it completes or breaks off.
        int byte = nextByte(source);
        if (byte < 0) return false;
        matched = advance(marker, table, matched, static_cast<unsigned char>(byte));
        if (matched == marker.size()) return true;
    }
}
