// An icon's bitmap made a PNG: the pixels read back through inflate, with
// the palette's colours, the rows in PNG's top-down order, and transparency
// from the AND mask or from a 32-bit image's own alpha; and the bitmaps it
// cannot convert refused with a reason.
#include "formats/ico/icon_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_fields.h"
#include "formats/ico/png_header.h"
#include "formats/zip/inflate.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes infoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t colors = 0) {
    Bytes header;
    appendLe32(header, 40);
    appendLe32(header, static_cast<uint32_t>(width));
    appendLe32(header, static_cast<uint32_t>(2 * height));
    appendLe16(header, 1);
    appendLe16(header, bits);
    for (int i = 0; i < 4; ++i) appendLe32(header, 0);  // compression, image size, resolution
    appendLe32(header, colors);
    appendLe32(header, 0);
    return header;
}

// The RGBA rows of a PNG file the converter wrote (one IDAT, no filter).
Bytes pngPixels(const Bytes& png, unsigned* width, unsigned* height) {
    std::string error;
    EXPECT_TRUE(readPngSize(png, width, height, &error)) << error;
    size_t at = 8;
    Bytes pixels;
    while (at + 8 <= png.size()) {
        const uint32_t length = readBe32(png, at);
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (type == "IDAT") {
            // Past the zlib header; inflate stops at the stream's end.
            Bytes raw;
            EXPECT_TRUE(inflateBytes(png.data() + at + 10, length - 2, 1 << 20, &raw, &error)) << error;
            for (size_t row = 0; row < *height; ++row) {
                const size_t start = row * (4 * *width + 1);
                EXPECT_EQ(raw[start], 0);
                pixels.insert(pixels.end(), raw.begin() + static_cast<std::ptrdiff_t>(start + 1),
                              raw.begin() + static_cast<std::ptrdiff_t>(start + 1 + 4 * *width));
            }
        }
        at += 12 + length;
    }
    return pixels;
}

TEST(IconPng, APaletteBitmapTakesItsColoursAndItsMask) {
    // 2 x 2 at 4 bits: palette red, green; rows stored bottom up.
    Bytes bitmap = infoHeader(2, 2, 4, 2);
    bitmap.insert(bitmap.end(), {0, 0, 255, 0, 0, 255, 0, 0});  // BGRA0: red, green
    bitmap.insert(bitmap.end(), {0x01, 0, 0, 0});               // the bottom row: red, green
    bitmap.insert(bitmap.end(), {0x10, 0, 0, 0});               // the top row: green, red
    bitmap.insert(bitmap.end(), {0x40, 0, 0, 0});               // mask, bottom: the right pixel transparent
    bitmap.insert(bitmap.end(), {0x00, 0, 0, 0});               // mask, top: both shown
    Bytes png;
    std::string error;
    ASSERT_TRUE(iconBitmapToPng(bitmap, &png, &error)) << error;
    unsigned width = 0, height = 0;
    const Bytes pixels = pngPixels(png, &width, &height);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(pixels, (Bytes{0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 0}));
}

TEST(IconPng, A32BitBitmapKeepsItsOwnAlphaAndOneWithoutAlphaTakesTheMask) {
    for (const bool ownAlpha : {true, false}) {
        Bytes bitmap = infoHeader(1, 2, 32);
        bitmap.insert(bitmap.end(), {10, 20, 30, static_cast<unsigned char>(ownAlpha ? 128 : 0)});  // bottom
        bitmap.insert(bitmap.end(), {40, 50, 60, static_cast<unsigned char>(ownAlpha ? 64 : 0)});   // top
        bitmap.insert(bitmap.end(), {0x80, 0, 0, 0, 0x00, 0, 0, 0});  // mask: the bottom pixel transparent
        Bytes png;
        std::string error;
        ASSERT_TRUE(iconBitmapToPng(bitmap, &png, &error)) << error;
        unsigned width = 0, height = 0;
        const Bytes pixels = pngPixels(png, &width, &height);
        EXPECT_EQ(pixels,
                  ownAlpha ? (Bytes{60, 50, 40, 64, 30, 20, 10, 128}) : (Bytes{60, 50, 40, 255, 30, 20, 10, 0}));
    }
}

TEST(IconPng, ALargeIconSpansSeveralStoredBlocks) {
    Bytes bitmap = infoHeader(256, 256, 24);
    for (int row = 0; row < 256; ++row) {
        for (int x = 0; x < 256; ++x)
            bitmap.insert(bitmap.end(), {static_cast<unsigned char>(x), 0, static_cast<unsigned char>(row)});
    }
    bitmap.insert(bitmap.end(), 256 * 32, 0);
    Bytes png;
    std::string error;
    ASSERT_TRUE(iconBitmapToPng(bitmap, &png, &error)) << error;
    unsigned width = 0, height = 0;
    const Bytes pixels = pngPixels(png, &width, &height);
    ASSERT_EQ(pixels.size(), 256u * 256u * 4u);
    // The top row of the PNG is the bitmap's last one; red is the bitmap's third byte.
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[4 * 7 + 2], 7);
    EXPECT_EQ(pixels[pixels.size() - 4], 0);
}

TEST(IconPng, BitmapsItCannotConvertAreRefused) {
    Bytes cut = infoHeader(16, 16, 8);
    Bytes compressed = infoHeader(1, 1, 8);
    compressed[16] = 1;  // BI_RLE8
    Bytes sixteen = infoHeader(1, 1, 16);
    sixteen.insert(sixteen.end(), 16, 0);
    Bytes noMask = infoHeader(1, 1, 24);
    noMask.insert(noMask.end(), {1, 2, 3, 0});
    const struct {
        Bytes bitmap;
        const char* reason;
    } cases[] = {
        {Bytes(10, 0), "the bitmap has no whole BITMAPINFOHEADER"},
        {infoHeader(0, 1, 8), "the bitmap is not of 1 to 256 pixels each way"},
        {infoHeader(257, 1, 8), "the bitmap is not of 1 to 256 pixels each way"},
        {compressed, "the bitmap is compressed, which icons are not"},
        {sixteen, "the bitmap has 16 bits a pixel (1, 4, 8, 24 or 32 convert)"},
        {cut, "the bitmap's pixels are cut off"},
        {noMask, "the bitmap's mask is cut off"},
    };
    for (const auto& c : cases) {
        Bytes png;
        std::string error;
        EXPECT_FALSE(iconBitmapToPng(c.bitmap, &png, &error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
