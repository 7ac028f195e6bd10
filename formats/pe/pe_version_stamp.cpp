#include "formats/pe/pe_version_stamp.h"

#include "formats/byte_fields.h"
#include "formats/failure.h"
#include "formats/pe/pe_certificate.h"
#include "formats/pe/pe_checksum.h"
#include "formats/pe/pe_layout.h"
#include "formats/pe/pe_resources.h"
#include "formats/pe_image.h"
#include "text/utf16_text.h"

const char* const kSignedStampRefusal =
    "the file is signed, and stamping would break its signature; stamp the unsigned launcher, then write the tail, "
    "then sign";

bool stampVersionStrings(std::vector<unsigned char>* file, const std::vector<StampValue>& values, std::string* error) {
    PeImage image;
    std::string reason;
    if (!readPeImage(*file, &image, &reason)) return fail(error, "not a PE image (" + reason + ")");
    if (certificateTable(image).present) return fail(error, kSignedStampRefusal);
    if (!checkPeLayout(image, file->size(), error)) return false;
    std::vector<VersionInfo> blocks;
    if (!readVersionBlocks(*file, image, &blocks, error)) return false;
    std::vector<VersionString> strings;
    for (const VersionInfo& info : blocks) strings.insert(strings.end(), info.strings.begin(), info.strings.end());
    if (strings.empty()) return fail(error, "the file has no version strings to stamp");

    // Everything is checked before the first write, so that a refusal leaves the bytes as they were.
    struct Write {
        uint32_t offset;
        std::u16string text;
    };
    std::vector<Write> writes;
    for (const StampValue& value : values) {
        std::u16string text;
        if (!utf16FromUtf8(value.value, &text)) return fail(error, "the " + value.key + " value is not valid UTF-8");
        bool found = false;
        for (const VersionString& slot : strings) {
            if (utf8FromUtf16(slot.key) != value.key) continue;
            found = true;
            if (text.size() > slot.slotUnits) {
                return fail(error, value.key + " \"" + value.value + "\" is " + std::to_string(text.size()) +
                                       " characters long; its slot holds " + std::to_string(slot.slotUnits));
            }
            // The rest of the slot is terminators, so that the string reads as given (blanks
            // would show after it); its length stays the slot's for a later stamp.
            writes.push_back({slot.valueOffset, text + std::u16string(slot.slotUnits - text.size(), u'\0')});
        }
        if (!found) return fail(error, "the version block has no " + value.key + " string");
    }
    // The strings not given lose the blanks the build padded their slots with,
    // so that the whole block reads as written.
    for (const VersionString& slot : strings) {
        bool given = false;
        for (const Write& write : writes) given = given || write.offset == slot.valueOffset;
        if (given) continue;
        std::u16string text = slot.value;
        while (!text.empty() && text.back() == u' ') text.pop_back();
        if (text.size() == slot.value.size()) continue;
        writes.push_back({slot.valueOffset, text + std::u16string(slot.slotUnits - text.size(), u'\0')});
    }
    for (const Write& write : writes) {
        for (size_t i = 0; i < write.text.size(); ++i) writeLe16(*file, write.offset + 2 * i, write.text[i]);
    }
    refreshPeChecksum(*file, image);
    return true;
}
