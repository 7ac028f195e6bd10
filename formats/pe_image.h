// A small reader of Windows PE images: headers, data directories and section
// table, read from a file's bytes without trusting any offset in them. Pure:
// the launcher reads a VM library's machine with it, the packaging tool whole
// images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineArmNt = 0x01C4;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kMachineArm64 = 0xAA64;
constexpr uint16_t kSubsystemWindowsGui = 2;
constexpr uint16_t kSubsystemWindowsConsole = 3;

constexpr size_t kImportDirectory = 1;
constexpr size_t kResourceDirectory = 2;
constexpr size_t kCertificateDirectory = 4;  // its address is a file offset, not an RVA
constexpr size_t kDebugDirectory = 6;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kCoffHeaderSize = 20;

// The fields of the headers, as offsets from the start of their header,
// named once for the reader and the writers.

// The COFF file header's fields, from its start.
struct PeCoffField {
    static constexpr size_t machine = 0;
    static constexpr size_t sectionCount = 2;
    static constexpr size_t symbolTable = 8;
    static constexpr size_t symbolCount = 12;
    static constexpr size_t optionalHeaderSize = 16;
    static constexpr size_t characteristics = 18;
};

// The optional header's fields, from its start; where PE32 and PE32+ differ,
// both.
struct PeOptionalField {
    static constexpr size_t magic = 0;
    static constexpr size_t initializedDataSize = 8;
    static constexpr size_t imageBasePe32Plus = 24;  // 8 bytes: PE32+ has no BaseOfData
    static constexpr size_t imageBase = 28;
    static constexpr size_t sectionAlignment = 32;
    static constexpr size_t fileAlignment = 36;
    static constexpr size_t majorOsVersion = 40;
    static constexpr size_t minorOsVersion = 42;
    static constexpr size_t majorSubsystemVersion = 48;
    static constexpr size_t minorSubsystemVersion = 50;
    static constexpr size_t sizeOfImage = 56;
    static constexpr size_t sizeOfHeaders = 60;
    static constexpr size_t checksum = 64;
    static constexpr size_t subsystem = 68;
    static constexpr size_t dllCharacteristics = 70;
    static constexpr size_t stackReserve = 72;  // 8 bytes in PE32+
    static constexpr size_t stackCommit = 76;   // PE32
    static constexpr size_t stackCommitPe32Plus = 80;
    static constexpr size_t directoryCount = 92;
    static constexpr size_t directoryCountPe32Plus = 108;
};

// A section table entry's fields.
struct PeSectionField {
    static constexpr size_t name = 0;  // 8 bytes, zero-padded
    static constexpr size_t virtualSize = 8;
    static constexpr size_t virtualAddress = 12;
    static constexpr size_t rawSize = 16;
    static constexpr size_t rawOffset = 20;
    static constexpr size_t characteristics = 36;
};

struct PeDataDirectory {
    uint32_t address = 0;
    uint32_t size = 0;
};

struct PeSection {
    std::string name;
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawOffset = 0;
    uint32_t rawSize = 0;
    uint32_t characteristics = 0;
    uint32_t headerOffset = 0;  // file offset of its section table entry
};

struct PeImage {
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint32_t symbolTableOffset = 0;
    uint32_t symbolCount = 0;
    bool pe32Plus = false;
    uint64_t imageBase = 0;  // 4 bytes in PE32, 8 in PE32+
    uint16_t majorOsVersion = 0;
    uint16_t minorOsVersion = 0;
    uint16_t majorSubsystemVersion = 0;
    uint16_t minorSubsystemVersion = 0;
    uint16_t subsystem = 0;
    uint16_t dllCharacteristics = 0;
    uint64_t stackReserve = 0;
    uint64_t stackCommit = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t optionalHeaderOffset = 0;
    uint32_t sectionTableOffset = 0;
    uint32_t checksumOffset = 0;             // file offset of the optional header's CheckSum
    std::vector<uint32_t> directoryOffsets;  // file offset of each data directory entry
    std::vector<PeDataDirectory> directories;
    std::vector<PeSection> sections;
    uint64_t imageEnd = 0;  // end of the headers and of the last section's raw data
};

// Parses the headers and the section table, which may be all the bytes given
// (the head of a file): the sections' raw data are not looked at, and
// `imageEnd` is the end of the headers. False with a reason when the bytes are
// not a PE image or a header lies beyond them.
bool readPeHeaders(const std::vector<unsigned char>& head, PeImage* image, std::string* error);

// Parses the whole image: the headers, and every section's raw data inside
// the file; false with a reason otherwise.
bool readPeImage(const std::vector<unsigned char>& file, PeImage* image, std::string* error);

// The machine's usual name ("x86", "x64", "ARM64", "ARM"), or nullptr for
// a machine this reader does not name.
const char* peMachineName(uint16_t machine);

// The machine's word size in bits (32 or 64), or 0 for an unnamed machine.
int peMachineBits(uint16_t machine);

// "64-bit (x64)", or "machine 0x1234" for a machine without a name: how the
// launcher's and the tool's messages name a machine.
std::string peMachineText(uint16_t machine);

// The file offset of an RVA inside a section's raw data, with at least
// `length` bytes available there; false when it lies elsewhere, or where the
// offset and its length would run past the 32-bit offset range.
bool rvaToOffset(const PeImage& image, uint32_t rva, uint32_t length, uint32_t* offset);
