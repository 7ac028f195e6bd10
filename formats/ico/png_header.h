// The size of a PNG image, from the header chunk that every PNG file starts
// with; an icon's larger images are often PNG files.
#pragma once

#include <string>
#include <vector>

// The PNG image's width and height from its header; false with the reason
// when the bytes are not a PNG file.
bool readPngSize(const std::vector<unsigned char>& png, unsigned* width, unsigned* height, std::string* error);
