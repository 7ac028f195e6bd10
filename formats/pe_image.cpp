#include "formats/pe_image.h"

#include <cstdio>

#include "formats/byte_fields.h"
#include "formats/failure.h"

namespace {

constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kPeOffsetField = 0x3C;  // in the MZ header: where the PE signature is
constexpr size_t kDataDirectorySize = 8;

// The MZ header and the PE signature; the COFF header's offset.
bool readSignatures(const std::vector<unsigned char>& file, size_t* coff, std::string* error) {
    if (!inRange(file, 0, 64) || file[0] != 'M' || file[1] != 'Z') return fail(error, "no MZ header");
    const uint32_t peOffset = readLe32(file, kPeOffsetField);
    if (!inRange(file, peOffset, 4 + kCoffHeaderSize) || readLe32(file, peOffset) != kPeSignature) {
        return fail(error, "no PE signature");
    }
    *coff = peOffset + 4;
    return true;
}

// The optional header's fields that the image keeps, and its data
// directories.
bool readOptionalHeader(const std::vector<unsigned char>& file, size_t optional, uint16_t optionalSize, PeImage* image,
                        std::string* error) {
    if (!inRange(file, optional, optionalSize) || optionalSize < 2) return fail(error, "optional header cut off");
    const uint16_t magic = readLe16(file, optional + PeOptionalField::magic);
    if (magic != kPe32Magic && magic != kPe32PlusMagic) return fail(error, "unknown optional header magic");
    image->pe32Plus = magic == kPe32PlusMagic;
    const size_t directoryCountAt =
        image->pe32Plus ? PeOptionalField::directoryCountPe32Plus : PeOptionalField::directoryCount;
    const size_t directoriesAt = directoryCountAt + 4;
    if (optionalSize < directoriesAt) return fail(error, "optional header too short");
    image->optionalHeaderOffset = static_cast<uint32_t>(optional);
    image->sectionAlignment = readLe32(file, optional + PeOptionalField::sectionAlignment);
    image->fileAlignment = readLe32(file, optional + PeOptionalField::fileAlignment);
    image->majorOsVersion = readLe16(file, optional + PeOptionalField::majorOsVersion);
    image->minorOsVersion = readLe16(file, optional + PeOptionalField::minorOsVersion);
    image->majorSubsystemVersion = readLe16(file, optional + PeOptionalField::majorSubsystemVersion);
    image->minorSubsystemVersion = readLe16(file, optional + PeOptionalField::minorSubsystemVersion);
    image->sizeOfImage = readLe32(file, optional + PeOptionalField::sizeOfImage);
    image->sizeOfHeaders = readLe32(file, optional + PeOptionalField::sizeOfHeaders);
    image->checksumOffset = static_cast<uint32_t>(optional + PeOptionalField::checksum);
    image->subsystem = readLe16(file, optional + PeOptionalField::subsystem);
    image->dllCharacteristics = readLe16(file, optional + PeOptionalField::dllCharacteristics);
    if (image->pe32Plus) {
        image->imageBase = readLe64(file, optional + PeOptionalField::imageBasePe32Plus);
        image->stackReserve = readLe64(file, optional + PeOptionalField::stackReserve);
        image->stackCommit = readLe64(file, optional + PeOptionalField::stackCommitPe32Plus);
    } else {
        image->imageBase = readLe32(file, optional + PeOptionalField::imageBase);
        image->stackReserve = readLe32(file, optional + PeOptionalField::stackReserve);
        image->stackCommit = readLe32(file, optional + PeOptionalField::stackCommit);
    }
    const uint32_t directoryCount = readLe32(file, optional + directoryCountAt);
    if (directoryCount > (optionalSize - directoriesAt) / kDataDirectorySize) {
        return fail(error, "data directories cut off");
    }
    for (uint32_t i = 0; i < directoryCount; ++i) {
        const size_t at = optional + directoriesAt + kDataDirectorySize * i;
        image->directoryOffsets.push_back(static_cast<uint32_t>(at));
        image->directories.push_back({readLe32(file, at), readLe32(file, at + 4)});
    }
    return true;
}

// The section table after the optional header, and where the headers end.
bool readSectionTable(const std::vector<unsigned char>& file, size_t sectionTable, uint16_t sectionCount,
                      PeImage* image, std::string* error) {
    if (!inRange(file, sectionTable, static_cast<uint64_t>(sectionCount) * kSectionHeaderSize)) {
        return fail(error, "section table cut off");
    }
    image->sectionTableOffset = static_cast<uint32_t>(sectionTable);
    image->imageEnd = sectionTable + static_cast<uint64_t>(sectionCount) * kSectionHeaderSize;
    if (image->sizeOfHeaders > image->imageEnd) image->imageEnd = image->sizeOfHeaders;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const size_t at = sectionTable + kSectionHeaderSize * i;
        PeSection section;
        for (size_t c = 0; c < 8 && file[at + PeSectionField::name + c] != 0; ++c) {
            section.name.push_back(static_cast<char>(file[at + PeSectionField::name + c]));
        }
        section.virtualSize = readLe32(file, at + PeSectionField::virtualSize);
        section.virtualAddress = readLe32(file, at + PeSectionField::virtualAddress);
        section.rawSize = readLe32(file, at + PeSectionField::rawSize);
        section.rawOffset = readLe32(file, at + PeSectionField::rawOffset);
        section.characteristics = readLe32(file, at + PeSectionField::characteristics);
        section.headerOffset = static_cast<uint32_t>(at);
        image->sections.push_back(section);
    }
    return true;
}

}  // namespace

bool readPeHeaders(const std::vector<unsigned char>& file, PeImage* image, std::string* error) {
    *image = PeImage{};
    size_t coff = 0;
    if (!readSignatures(file, &coff, error)) return false;
    image->machine = readLe16(file, coff + PeCoffField::machine);
    const uint16_t sectionCount = readLe16(file, coff + PeCoffField::sectionCount);
    image->symbolTableOffset = readLe32(file, coff + PeCoffField::symbolTable);
    image->symbolCount = readLe32(file, coff + PeCoffField::symbolCount);
    const uint16_t optionalSize = readLe16(file, coff + PeCoffField::optionalHeaderSize);
    image->characteristics = readLe16(file, coff + PeCoffField::characteristics);
    const size_t optional = coff + kCoffHeaderSize;
    return readOptionalHeader(file, optional, optionalSize, image, error) &&
           readSectionTable(file, optional + optionalSize, sectionCount, image, error);
}

bool readPeImage(const std::vector<unsigned char>& file, PeImage* image, std::string* error) {
    if (!readPeHeaders(file, image, error)) return false;
    for (const PeSection& section : image->sections) {
        if (section.rawSize == 0) continue;
        if (!inRange(file, section.rawOffset, section.rawSize)) {
            return fail(error, "section " + section.name + " lies outside the file");
        }
        uint64_t end = static_cast<uint64_t>(section.rawOffset) + section.rawSize;
        if (end > image->imageEnd) image->imageEnd = end;
    }
    return true;
}

bool rvaToOffset(const PeImage& image, uint32_t rva, uint32_t length, uint32_t* offset) {
    for (const PeSection& section : image.sections) {
        uint64_t start = section.virtualAddress;
        uint64_t size =
            section.rawSize < section.virtualSize || section.virtualSize == 0 ? section.rawSize : section.virtualSize;
        if (rva < start || static_cast<uint64_t>(rva) + length > start + size) continue;
        // A raw offset near 2^32 must not wrap the file offset around to the file's start.
        const uint64_t at = static_cast<uint64_t>(section.rawOffset) + (rva - start);
        if (at + length > uint64_t{1} << 32) continue;
        *offset = static_cast<uint32_t>(at);
        return true;
    }
    return false;
}

const char* peMachineName(uint16_t machine) {
    switch (machine) {
        case kMachineI386:
            return "x86";
        case kMachineAmd64:
            return "x64";
        case kMachineArm64:
            return "ARM64";
        case kMachineArmNt:
            return "ARM";
        default:
            return nullptr;
    }
}

int peMachineBits(uint16_t machine) {
    switch (machine) {
        case kMachineI386:
        case kMachineArmNt:
            return 32;
        case kMachineAmd64:
        case kMachineArm64:
            return 64;
        default:
            return 0;
    }
}

std::string peMachineText(uint16_t machine) {
    const char* name = peMachineName(machine);
    char text[64];
    if (name == nullptr) {
        std::snprintf(text, sizeof text, "machine 0x%04X", machine);
    } else {
        std::snprintf(text, sizeof text, "%d-bit (%s)", peMachineBits(machine), name);
    }
    return text;
}
