#include "formats/ico/png_header.h"

#include <algorithm>

#include "formats/failure.h"

bool readPngSize(const std::vector<unsigned char>& png, unsigned* width, unsigned* height, std::string* error) {
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature, then the IHDR chunk: length 13, type, width, height.
    if (png.size() < 24 || !std::equal(signature, signature + 8, png.begin()) ||
        std::string(png.begin() + 12, png.begin() + 16) != "IHDR") {
        return fail(error, "not a PNG image");
    }
    auto bigEndian = [&](size_t at) {
        return (unsigned(png[at]) << 24) | (unsigned(png[at + 1]) << 16) | (unsigned(png[at + 2]) << 8) |
               unsigned(png[at + 3]);
    };
    *width = bigEndian(16);
    *height = bigEndian(20);
    if (*width == 0 || *height == 0 || *width > 4096 || *height > 4096) {
        return fail(error, "a PNG image of " + std::to_string(*width) + " x " + std::to_string(*height) + " pixels");
    }
    return true;
}
