#include "formats/zip/inflate.h"

#include <cstdint>

#include "formats/failure.h"

namespace {

constexpr int kLongestCode = 15;

struct BitReader {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    uint32_t buffer = 0;
    int count = 0;
    bool overrun = false;
};

// The next `need` bits, least significant first; 0 once the input has ended.
uint32_t takeBits(BitReader& in, int need) {
    uint32_t value = in.buffer;
    while (in.count < need) {
        if (in.at == in.size) {
            in.overrun = true;
            return 0;
        }
        value |= static_cast<uint32_t>(in.data[in.at++]) << in.count;
        in.count += 8;
    }
    in.buffer = need == 32 ? 0 : value >> need;
    in.count -= need;
    return value & ((1u << need) - 1);
}

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
    uint16_t count[kLongestCode + 1] = {};
    uint16_t symbol[320] = {};
};

// False for lengths that give more codes than their bits can hold; a code
// that leaves some patterns unused is allowed (a single distance code).
bool buildHuffman(Huffman& code, const uint8_t* lengths, int symbols) {
    for (int i = 0; i < symbols; ++i) ++code.count[lengths[i]];
    int left = 1;
    for (int length = 1; length <= kLongestCode; ++length) {
        left = left * 2 - code.count[length];
        if (left < 0) return false;
    }
    uint16_t offset[kLongestCode + 2] = {};
    for (int length = 1; length <= kLongestCode; ++length) offset[length + 1] = offset[length] + code.count[length];
    for (int i = 0; i < symbols; ++i) {
        if (lengths[i] != 0) code.symbol[offset[lengths[i]]++] = static_cast<uint16_t>(i);
    }
    return true;
}

// The next symbol, or -1 for a pattern the code does not hold.
int decodeSymbol(BitReader& in, const Huffman& code) {
    int pattern = 0, first = 0, index = 0;
    for (int length = 1; length <= kLongestCode; ++length) {
        pattern |= static_cast<int>(takeBits(in, 1));
        const int count = code.count[length];
        if (pattern - first < count) return code.symbol[index + pattern - first];
        index += count;
        first = (first + count) << 1;
        pattern <<= 1;
    }
    return -1;
}

const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool inflateCodes(BitReader& in, const Huffman& lengths, const Huffman& distances, size_t limit,
                  std::vector<unsigned char>* out, std::string* error) {
    for (;;) {
        const int symbol = decodeSymbol(in, lengths);
        if (in.overrun) return fail(error, "the compressed data ends early");
        if (symbol < 0) return fail(error, "the compressed data holds an unknown code");
        if (symbol == 256) return true;
        if (symbol < 256) {
            if (out->size() == limit) return fail(error, "the entry is larger than expected");
            out->push_back(static_cast<unsigned char>(symbol));
            continue;
        }
        if (symbol > 285) return fail(error, "the compressed data holds an unknown length");
        const size_t length = kLengthBase[symbol - 257] + takeBits(in, kLengthExtra[symbol - 257]);
        const int distanceSymbol = decodeSymbol(in, distances);
        if (distanceSymbol < 0 || distanceSymbol > 29)
            return fail(error, "the compressed data holds an unknown distance");
        const size_t distance = kDistanceBase[distanceSymbol] + takeBits(in, kDistanceExtra[distanceSymbol]);
        if (in.overrun) return fail(error, "the compressed data ends early");
        if (distance > out->size()) return fail(error, "the compressed data refers back before its start");
        if (length > limit - out->size()) return fail(error, "the entry is larger than expected");
        for (size_t i = 0; i < length; ++i) out->push_back((*out)[out->size() - distance]);
    }
}

bool inflateStored(BitReader& in, size_t limit, std::vector<unsigned char>* out, std::string* error) {
    in.buffer = 0;  // a stored block starts on a byte
    in.count = 0;
    if (in.size - in.at < 4) return fail(error, "the compressed data ends early");
    const size_t length = in.data[in.at] | (in.data[in.at + 1] << 8);
    const size_t complement = in.data[in.at + 2] | (in.data[in.at + 3] << 8);
    in.at += 4;
    if (length != (~complement & 0xFFFF)) return fail(error, "a stored block's length is damaged");
    if (in.size - in.at < length) return fail(error, "the compressed data ends early");
    if (length > limit - out->size()) return fail(error, "the entry is larger than expected");
    out->insert(out->end(), in.data + in.at, in.data + in.at + length);
    in.at += length;
    return true;
}

bool fixedCodes(Huffman* lengths, Huffman* distances) {
    uint8_t bits[288];
    for (int i = 0; i < 288; ++i) bits[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    uint8_t distanceBits[30];
    for (uint8_t& b : distanceBits) b = 5;
    return buildHuffman(*lengths, bits, 288) && buildHuffman(*distances, distanceBits, 30);
}

bool dynamicCodes(BitReader& in, Huffman* lengths, Huffman* distances, std::string* error) {
    const int literals = static_cast<int>(takeBits(in, 5)) + 257;
    const int distanceCount = static_cast<int>(takeBits(in, 5)) + 1;
    const int codeCount = static_cast<int>(takeBits(in, 4)) + 4;
    if (literals > 286 || distanceCount > 30) return fail(error, "a block's code counts are damaged");
    static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t codeBits[19] = {};
    for (int i = 0; i < codeCount; ++i) codeBits[kOrder[i]] = static_cast<uint8_t>(takeBits(in, 3));
    Huffman codeLengths;
    if (!buildHuffman(codeLengths, codeBits, 19)) return fail(error, "a block's code lengths are damaged");
    uint8_t bits[286 + 30] = {};
    int filled = 0;
    while (filled < literals + distanceCount) {
        const int symbol = decodeSymbol(in, codeLengths);
        if (in.overrun) return fail(error, "the compressed data ends early");
        if (symbol < 0) return fail(error, "a block's code lengths are damaged");
        if (symbol < 16) {
            bits[filled++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        int times = 0;
        if (symbol == 16) {
            if (filled == 0) return fail(error, "a block repeats a code length before the first");
            repeated = bits[filled - 1];
            times = 3 + static_cast<int>(takeBits(in, 2));
        } else if (symbol == 17) {
            times = 3 + static_cast<int>(takeBits(in, 3));
        } else {
            times = 11 + static_cast<int>(takeBits(in, 7));
        }
        if (filled + times > literals + distanceCount) return fail(error, "a block's code lengths are damaged");
        while (times-- > 0) bits[filled++] = repeated;
    }
    if (bits[256] == 0) return fail(error, "a block has no end code");
    if (!buildHuffman(*lengths, bits, literals) || !buildHuffman(*distances, bits + literals, distanceCount)) {
        return fail(error, "a block's codes are damaged");
    }
    return true;
}

}  // namespace

bool inflateBytes(const unsigned char* data, size_t size, size_t limit, std::vector<unsigned char>* out,
                  std::string* error) {
    out->clear();
    BitReader in{data, size};
    bool last = false;
    while (!last) {
        last = takeBits(in, 1) == 1;
        const uint32_t type = takeBits(in, 2);
        if (in.overrun) return fail(error, "the compressed data ends early");
        if (type == 0) {
            if (!inflateStored(in, limit, out, error)) return false;
            continue;
        }
        Huffman lengths, distances;
        if (type == 1) {
            fixedCodes(&lengths, &distances);
        } else if (type == 2) {
            if (!dynamicCodes(in, &lengths, &distances, error)) return false;
        } else {
            return fail(error, "the compressed data holds a block of an unknown type");
        }
        if (!inflateCodes(in, lengths, distances, limit, out, error)) return false;
    }
    return true;
}
