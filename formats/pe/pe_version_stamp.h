// Writes an application's own names into the Windows launcher's version
// block, each over the slot that the build left for it (filled with blanks).
#pragma once

#include <string>
#include <vector>

// One string to write: its key in the version block and its UTF-8 text.
struct StampValue {
    std::string key;
    std::string value;
};

// Writes each value, followed by terminators to its slot's width (so that it
// reads as given and a later stamp finds the same slot), over that slot in
// every string table of every version block of the PE image in `file` (the
// other strings lose their trailing blanks, the build's padding, the same way), and
// refreshes the image's CheckSum when it carries one; no other byte changes.
// False with a reason, and `file` untouched, when the image is signed, has no
// version block or no such string, or a value is not UTF-8 or longer than its
// slot.
bool stampVersionStrings(std::vector<unsigned char>* file, const std::vector<StampValue>& values, std::string* error);

// Why a signed image is not stamped, for every stamp step.
extern const char* const kSignedStampRefusal;
