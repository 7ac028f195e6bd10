// A small reader of Windows PE images: headers, data directories and section
// table, read from a file's bytes without trusting any offset in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kSubsystemWindowsGui = 2;
constexpr uint16_t kSubsystemWindowsConsole = 3;

constexpr size_t kImportDirectory = 1;
constexpr size_t kResourceDirectory = 2;
constexpr size_t kCertificateDirectory = 4;  // its address is a file offset, not an RVA
constexpr size_t kDebugDirectory = 6;
constexpr size_t kSectionHeaderSize = 40;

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
    uint16_t subsystem = 0;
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

// Parses the image; false with a reason when the bytes are not a PE image or
// a header points outside the file.
bool readPeImage(const std::vector<unsigned char>& file, PeImage* image, std::string* error);

// The file offset of an RVA inside a section's raw data, with at least
// `length` bytes available there; false when it lies elsewhere.
bool rvaToOffset(const PeImage& image, uint32_t rva, uint32_t length, uint32_t* offset);
