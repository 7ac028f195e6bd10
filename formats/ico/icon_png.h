// An icon's bitmap image as a PNG file, for what takes PNG icons only (the
// Linux menu's icon themes): .ico files that ImageMagick and icotool write
// by default hold bitmaps only.
#pragma once

#include <string>
#include <vector>

// The PNG file (8-bit RGBA, deflate's stored blocks) of an .ico's bitmap
// image: a BITMAPINFOHEADER, the palette for 1, 4 and 8 bits a pixel, the
// rows (bottom up unless the height is negative) of 1, 4, 8, 24 or 32 bits,
// then the AND mask, which makes a pixel transparent; a 32-bit image whose
// alpha is not all zero takes its own alpha instead. False with the reason
// for another depth, a compressed bitmap, or data cut short.
bool iconBitmapToPng(const std::vector<unsigned char>& bitmap, std::vector<unsigned char>* png, std::string* error);
