// Small executables built byte by byte for the packaging tool's tests: a PE
// image with one section, its signed form, and ELF programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace fixture {

constexpr uint32_t kPeOffset = 0x40;
constexpr uint32_t kOptionalHeader = kPeOffset + 24;
constexpr uint32_t kChecksumOffset = kOptionalHeader + 64;
constexpr uint32_t kDirectories = kOptionalHeader + 96;
// PE32+ has no BaseOfData and 8-byte ImageBase and stack and heap sizes: its
// data directories begin 16 bytes later.
constexpr uint32_t kPlusDirectories = kOptionalHeader + 112;
constexpr uint64_t kImageBase32 = 0x400000;
constexpr uint64_t kImageBase64 = 0x140000000;
constexpr uint32_t kSectionRaw = 0x200;
constexpr uint32_t kSectionSize = 0x200;
constexpr uint32_t kPeImageEnd = kSectionRaw + kSectionSize;

inline void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

inline void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

inline void put64(Bytes& b, size_t at, uint64_t v) {
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// A PE32 image (a PE32+ one with `pe32Plus`): headers up to 0x200, one
// section of 0x200 raw bytes that holds a recognisable pattern.
inline Bytes peImage(uint16_t machine = 0x014C, uint16_t characteristics = 0x0102, bool pe32Plus = false) {
    const uint32_t optionalSize = pe32Plus ? 240 : 224;
    Bytes b(kPeImageEnd, 0);
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, kPeOffset);
    put32(b, kPeOffset, 0x00004550);
    const size_t coff = kPeOffset + 4;
    put16(b, coff, machine);
    put16(b, coff + 2, 1);  // one section
    put16(b, coff + 16, optionalSize);
    put16(b, coff + 18, characteristics);
    put16(b, kOptionalHeader, pe32Plus ? 0x20B : 0x10B);
    if (pe32Plus) {
        put64(b, kOptionalHeader + 24, kImageBase64);
        put64(b, kOptionalHeader + 72, 0x100000);  // SizeOfStackReserve
    } else {
        put32(b, kOptionalHeader + 28, kImageBase32);
        put32(b, kOptionalHeader + 72, 0x100000);
    }
    put32(b, kOptionalHeader + 60, kSectionRaw);                     // SizeOfHeaders
    put16(b, kOptionalHeader + 68, 2);                               // GUI
    put32(b, (pe32Plus ? kPlusDirectories : kDirectories) - 4, 16);  // data directories
    const size_t section = kOptionalHeader + optionalSize;
    std::string name = ".text";
    for (size_t i = 0; i < name.size(); ++i) b[section + i] = static_cast<unsigned char>(name[i]);
    put32(b, section + 8, kSectionSize);
    put32(b, section + 12, 0x1000);
    put32(b, section + 16, kSectionSize);
    put32(b, section + 20, kSectionRaw);
    for (uint32_t i = 0; i < kSectionSize; ++i) b[kSectionRaw + i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

// The x64 launcher's kind of image.
inline Bytes pe32PlusImage(uint16_t characteristics = 0x0022) { return peImage(0x8664, characteristics, true); }

// Where the data directories of a fixture image begin, PE32 or PE32+.
inline uint32_t directoriesOf(const Bytes& b) {
    return b[kOptionalHeader + 1] == 0x02 ? kPlusDirectories : kDirectories;
}

// What a signing tool does: zero padding to a multiple of 8, a
// WIN_CERTIFICATE after it, and the security directory pointing at it.
inline Bytes signedCopy(Bytes b, size_t blobSize = 61) {
    while (b.size() % 8 != 0) b.push_back(0);
    const uint32_t offset = static_cast<uint32_t>(b.size());
    uint32_t length = static_cast<uint32_t>(8 + blobSize);
    length = (length + 7) & ~7u;
    b.resize(offset + length, 0);
    put32(b, offset, length);
    put16(b, offset + 4, 0x0200);
    put16(b, offset + 6, 0x0002);
    for (size_t i = 0; i < blobSize; ++i) b[offset + 8 + i] = static_cast<unsigned char>(0x30 + i);
    put32(b, directoriesOf(b) + 8 * 4, offset);
    put32(b, directoriesOf(b) + 8 * 4 + 4, length);
    return b;
}

constexpr uint64_t kElfImageEnd64 = 0x300 + 3 * 64;

// A 64-bit little-endian ELF program: header, PT_INTERP and PT_LOAD program
// headers, code at 0x200, and at 0x300 the section headers (null, .text and a
// .bss that occupies no file bytes), which end the image.
inline Bytes elfProgram64(uint16_t type = 3, bool interpreter = true) {
    Bytes b(kElfImageEnd64, 0);
    b[0] = 0x7F;
    b[1] = 'E';
    b[2] = 'L';
    b[3] = 'F';
    b[4] = 2;  // 64-bit
    b[5] = 1;  // little-endian
    b[6] = 1;
    put16(b, 16, type);
    put16(b, 18, 62);     // x86-64
    put64(b, 32, 64);     // phoff
    put64(b, 40, 0x300);  // shoff
    put16(b, 52, 64);
    put16(b, 54, 56);
    put16(b, 56, 2);
    put16(b, 58, 64);
    put16(b, 60, 3);
    size_t ph = 64;
    put32(b, ph, interpreter ? 3 : 1);  // PT_INTERP or another PT_LOAD
    put64(b, ph + 8, 0x1C0);
    put64(b, ph + 32, 0x20);
    ph += 56;
    put32(b, ph, 1);  // PT_LOAD
    put64(b, ph + 8, 0);
    put64(b, ph + 32, 0x200);
    size_t text = 0x300 + 64;
    put32(b, text + 4, 1);  // PROGBITS
    put64(b, text + 24, 0x200);
    put64(b, text + 32, 0x100);
    size_t bss = text + 64;
    put32(b, bss + 4, 8);  // NOBITS
    put64(b, bss + 24, 0x300);
    put64(b, bss + 32, 0x100000);
    for (size_t i = 0x200; i < 0x300; ++i) b[i] = static_cast<unsigned char>(i * 5 + 1);
    return b;
}

// A 32-bit big-endian ELF executable whose last bytes are a section's data
// beyond the section headers.
inline Bytes elfProgram32BigEndian() {
    Bytes b(0x180, 0);
    b[0] = 0x7F;
    b[1] = 'E';
    b[2] = 'L';
    b[3] = 'F';
    b[4] = 1;
    b[5] = 2;
    auto be16 = [&b](size_t at, uint32_t v) {
        b[at] = static_cast<unsigned char>(v >> 8);
        b[at + 1] = static_cast<unsigned char>(v);
    };
    auto be32 = [&](size_t at, uint32_t v) {
        be16(at, v >> 16);
        be16(at + 2, v & 0xFFFF);
    };
    be16(16, 2);     // ET_EXEC
    be16(18, 8);     // MIPS
    be32(32, 0x40);  // shoff
    be16(46, 40);
    be16(48, 2);
    size_t data = 0x40 + 40;
    be32(data + 4, 1);
    be32(data + 16, 0x100);
    be32(data + 20, 0x80);
    return b;
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace fixture
