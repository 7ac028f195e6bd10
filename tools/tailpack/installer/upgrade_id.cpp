#include "tools/tailpack/installer/upgrade_id.h"

#include <cctype>
#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t rotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

const char kHexDigits[] = "0123456789ABCDEF";

// The UUID's bytes with its version and the RFC 4122 variant, in braces.
std::string uuidText(std::array<uint8_t, 16> bytes, int version) {
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | version << 4);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 0x0F];
    }
    return text + "}";
}

}  // namespace

std::array<uint8_t, 20> sha1Digest(const std::string& bytes) {
    std::vector<uint8_t> message(bytes.begin(), bytes.end());
    const uint64_t bitLength = static_cast<uint64_t>(message.size()) * 8;
    message.push_back(0x80);
    while (message.size() % 64 != 56) message.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<uint8_t>(bitLength >> shift));
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* b = &message[block + 4 * static_cast<size_t>(i)];
            w[i] = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        }
        for (int i = 16; i < 80; ++i) w[i] = rotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d), k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d, k = 0xCA62C1D6;
            }
            const uint32_t next = rotateLeft(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rotateLeft(b, 30), b = a, a = next;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::array<uint8_t, 20> digest{};
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string nameUuid(const std::array<uint8_t, 16>& space, const std::string& name) {
    const std::array<uint8_t, 20> digest = sha1Digest(std::string(space.begin(), space.end()) + name);
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 16; ++i) bytes[i] = digest[i];
    return uuidText(bytes, 5);
}

std::string randomUuid() {
    std::random_device source;
    std::array<uint8_t, 16> bytes{};
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(source());
    return uuidText(bytes, 4);
}

std::array<uint8_t, 16> uuidBytes(const std::string& canonical) {
    std::array<uint8_t, 16> bytes{};
    size_t digits = 0;
    for (char c : canonical) {
        const char* digit = std::strchr(kHexDigits, c);
        if (c == '\0' || digit == nullptr || digits == 32) continue;
        bytes[digits / 2] = static_cast<uint8_t>(bytes[digits / 2] | (digit - kHexDigits) << (digits % 2 == 0 ? 4 : 0));
        ++digits;
    }
    return bytes;
}

bool parseBracedUuid(const std::string& text, std::string* canonical) {
    static const char shape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != sizeof shape - 1) return false;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (shape[i] == 'X') {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            if (c != shape[i]) return false;
            out += c;
        }
    }
    *canonical = out;
    return true;
}
