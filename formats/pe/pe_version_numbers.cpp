#include "formats/pe/pe_version_numbers.h"

#include "formats/byte_fields.h"
#include "formats/failure.h"
#include "formats/pe/pe_checksum.h"
#include "formats/pe/pe_layout.h"
#include "formats/pe/pe_resources.h"

namespace {

constexpr size_t kMaxParts = 4;
constexpr uint32_t kMaxPart = 0xFFFF;
constexpr uint32_t kFileVersionAt = 8;  // in VS_FIXEDFILEINFO: dwFileVersionMS, then LS
constexpr uint32_t kProductVersionAt = 16;

}  // namespace

bool parseVersionNumber(const std::string& text, VersionNumber* number) {
    uint32_t parts[kMaxParts] = {0, 0, 0, 0};
    size_t count = 0;
    size_t at = 0;
    for (;;) {
        if (count == kMaxParts) return false;
        size_t digits = 0;
        uint32_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + static_cast<uint32_t>(text[at] - '0');
            if (value > kMaxPart) return false;
            ++at;
            ++digits;
        }
        if (digits == 0) return false;
        parts[count++] = value;
        if (at == text.size()) break;
        if (text[at] != '.') return false;
        ++at;
    }
    number->ms = parts[0] << 16 | parts[1];
    number->ls = parts[2] << 16 | parts[3];
    return true;
}

std::string versionNumberText(const VersionNumber& number) {
    return std::to_string(number.ms >> 16) + "." + std::to_string(number.ms & 0xFFFF) + "." +
           std::to_string(number.ls >> 16) + "." + std::to_string(number.ls & 0xFFFF);
}

bool setFixedVersion(std::vector<unsigned char>* file, FixedVersionField field, const VersionNumber& number,
                     size_t* written, std::string* error) {
    *written = 0;
    PeImage image;
    std::string reason;
    if (!readPeImage(*file, &image, &reason)) return fail(error, "not a PE image (" + reason + ")");
    if (!checkPeLayout(image, file->size(), error)) return false;
    std::vector<VersionInfo> blocks;
    if (!readVersionBlocks(*file, image, &blocks, error)) return false;
    std::vector<uint32_t> offsets;
    for (const VersionInfo& info : blocks) {
        if (info.hasFixedInfo) offsets.push_back(info.fixedInfoOffset);
    }
    const uint32_t fieldAt = field == FixedVersionField::fileVersion ? kFileVersionAt : kProductVersionAt;
    for (uint32_t offset : offsets) {
        writeLe32(*file, offset + fieldAt, number.ms);
        writeLe32(*file, offset + fieldAt + 4, number.ls);
    }
    *written = offsets.size();
    if (!offsets.empty()) refreshPeChecksum(*file, image);
    return true;
}
