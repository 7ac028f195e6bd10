#include "formats/ico/icon_png.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/byte_fields.h"
#include "formats/failure.h"

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;  // BI_RGB
constexpr uint32_t kMaxPixels = 256;
constexpr size_t kStoredBlockLimit = 65535;

uint32_t crc32Of(const unsigned char* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static const bool filled = [] {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    (void)filled;
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32Of(const std::vector<unsigned char>& data) {
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void appendBe32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void appendChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
    appendBe32(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    appendBe32(out, crc32Of(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks: icons are small, and any PNG reader inflates them.
std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& data) {
    std::vector<unsigned char> out = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t length = std::min(kStoredBlockLimit, data.size() - at);
        out.push_back(at + length == data.size() ? 1 : 0);
        appendLe16(out, static_cast<uint16_t>(length));
        appendLe16(out, static_cast<uint16_t>(~length));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < data.size());
    appendBe32(out, adler32Of(data));
    return out;
}

size_t rowBytes(uint32_t width, uint32_t bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

}  // namespace

bool iconBitmapToPng(const std::vector<unsigned char>& bitmap, std::vector<unsigned char>* png, std::string* error) {
    png->clear();
    if (!inRange(bitmap, 0, kInfoHeaderSize) || readLe32(bitmap, 0) < kInfoHeaderSize) {
        return fail(error, "the bitmap has no whole BITMAPINFOHEADER");
    }
    const uint32_t headerSize = readLe32(bitmap, 0);
    const int32_t width = static_cast<int32_t>(readLe32(bitmap, 4));
    const int32_t fullHeight = static_cast<int32_t>(readLe32(bitmap, 8));
    const uint16_t bits = readLe16(bitmap, 14);
    const uint32_t compression = readLe32(bitmap, 16);
    const uint32_t colorsUsed = readLe32(bitmap, 32);
    const bool topDown = fullHeight < 0;
    const int64_t rowsBoth = topDown ? -static_cast<int64_t>(fullHeight) : fullHeight;
    const int64_t rows = rowsBoth / 2;  // the image above its mask
    if (width <= 0 || rows <= 0 || width > static_cast<int32_t>(kMaxPixels) || rows > kMaxPixels) {
        return fail(error, "the bitmap is not of 1 to 256 pixels each way");
    }
    if (compression != kUncompressed) return fail(error, "the bitmap is compressed, which icons are not");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return fail(error, "the bitmap has " + std::to_string(bits) + " bits a pixel (1, 4, 8, 24 or 32 convert)");
    }
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(rows);
    const uint64_t paletteSize =
        bits <= 8 ? (colorsUsed != 0 && colorsUsed < (1u << bits) ? colorsUsed : 1u << bits) : 0;
    const uint64_t paletteAt = headerSize;
    const uint64_t pixelsAt = paletteAt + 4 * paletteSize;
    const uint64_t maskAt = pixelsAt + static_cast<uint64_t>(rowBytes(w, bits)) * h;
    if (!inRange(bitmap, paletteAt, pixelsAt - paletteAt) || !inRange(bitmap, pixelsAt, maskAt - pixelsAt)) {
        return fail(error, "the bitmap's pixels are cut off");
    }
    // A 32-bit image may leave the mask out; the others need it for their transparency.
    const bool hasMask = inRange(bitmap, maskAt, static_cast<uint64_t>(rowBytes(w, 1)) * h);
    if (!hasMask && bits != 32) return fail(error, "the bitmap's mask is cut off");
    bool ownAlpha = false;
    if (bits == 32) {
        for (uint64_t at = pixelsAt + 3; at < maskAt; at += 4) ownAlpha = ownAlpha || bitmap[at] != 0;
    }
    std::vector<unsigned char> raw;
    raw.reserve((4 * static_cast<size_t>(w) + 1) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t stored = topDown ? y : h - 1 - y;  // the PNG's rows run top down
        const size_t row = pixelsAt + stored * rowBytes(w, bits);
        const size_t maskRow = maskAt + stored * rowBytes(w, 1);
        raw.push_back(0);  // no filter
        for (uint32_t x = 0; x < w; ++x) {
            unsigned char blue, green, red, alpha = 255;
            if (bits >= 24) {
                const size_t at = row + x * (bits / 8);
                blue = bitmap[at];
                green = bitmap[at + 1];
                red = bitmap[at + 2];
                if (bits == 32 && ownAlpha) alpha = bitmap[at + 3];
            } else {
                const size_t bitAt = static_cast<size_t>(x) * bits;
                const unsigned byte = bitmap[row + bitAt / 8];
                const unsigned index = (byte >> (8 - bits - bitAt % 8)) & ((1u << bits) - 1);
                if (index >= paletteSize) return fail(error, "the bitmap names a colour its palette lacks");
                const size_t at = paletteAt + 4 * index;
                blue = bitmap[at];
                green = bitmap[at + 1];
                red = bitmap[at + 2];
            }
            if (!ownAlpha && hasMask && ((bitmap[maskRow + x / 8] >> (7 - x % 8)) & 1)) alpha = 0;
            raw.insert(raw.end(), {red, green, blue, alpha});
        }
    }
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(signature, signature + sizeof signature);
    std::vector<unsigned char> header;
    appendBe32(header, w);
    appendBe32(header, h);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, deflate, no filter set, no interlace
    appendChunk(*png, "IHDR", header);
    appendChunk(*png, "IDAT", zlibStored(raw));
    appendChunk(*png, "IEND", {});
    return true;
}
