// Zip archives written byte by byte, their entries stored, with a central
// directory the test writes itself: it may give an entry two sizes, name one
// twice or point two entries at the same bytes, which no zip writer does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A stored entry's local header and its data.
inline std::string localRecord(const std::string& name, const std::string& data) {
    std::string out;
    const auto le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
    };
    const uint32_t size = static_cast<uint32_t>(data.size());
    le(0x04034b50, 4), le(20, 2), le(0, 2), le(0, 2), le(0, 4), le(0, 4), le(size, 4), le(size, 4);
    le(static_cast<uint32_t>(name.size()), 2), le(0, 2);
    return out + name + data;
}

// One entry of the central directory: its name, the offset of its local
// header, and its sizes (stored: the two are one unless a case says not).
struct CentralEntry {
    std::string name;
    uint32_t offset;
    uint32_t compressedSize;
    uint32_t size;
};

// An archive of the local records `locals` followed by the directory `central`.
inline std::vector<unsigned char> archiveOf(const std::string& locals, const std::vector<CentralEntry>& central) {
    std::string out = locals;
    const auto le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
    };
    const uint32_t directory = static_cast<uint32_t>(out.size());
    for (const CentralEntry& entry : central) {
        le(0x02014b50, 4), le(20, 2), le(20, 2), le(0, 2), le(0, 2), le(0, 4), le(0, 4), le(entry.compressedSize, 4);
        le(entry.size, 4), le(static_cast<uint32_t>(entry.name.size()), 2), le(0, 2), le(0, 2), le(0, 2), le(0, 2);
        le(0, 4), le(entry.offset, 4);
        out += entry.name;
    }
    const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directory;
    const uint32_t count = static_cast<uint32_t>(central.size());
    le(0x06054b50, 4), le(0, 2), le(0, 2), le(count, 2), le(count, 2), le(directorySize, 4), le(directory, 4);
    le(0, 2);
    return std::vector<unsigned char>(out.begin(), out.end());
}

// A well-formed archive of the stored entries `files` (name, data).
inline std::vector<unsigned char> storedArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string locals;
    std::vector<CentralEntry> central;
    for (const auto& file : files) {
        const uint32_t size = static_cast<uint32_t>(file.second.size());
        central.push_back({file.first, static_cast<uint32_t>(locals.size()), size, size});
        locals += localRecord(file.first, file.second);
    }
    return archiveOf(locals, central);
}
