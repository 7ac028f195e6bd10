// Small PE images built in memory for the reader's and the stamp's tests: one
// .rsrc section holding a resource tree, and version blocks laid out as the
// resource compiler lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pe/pe_resources.h"

using Bytes = std::vector<unsigned char>;

constexpr uint32_t kFixtureSectionRva = 0x1000;
constexpr uint32_t kFixtureSectionOffset = 0x200;

struct FixtureResource {
    PeResourceId type;
    PeResourceId name;
    uint32_t language = 0;
    Bytes data;
};

PeResourceId numberId(uint32_t number);
PeResourceId nameId(const std::u16string& name);

// A resource section for the RVA kFixtureSectionRva: the three directory
// levels in the order the resources come, then the data entries, the names
// and the data. Entries with the same type (and name) share a directory.
Bytes buildResourceSection(const std::vector<FixtureResource>& resources);

struct FixtureImageOptions {
    uint32_t checksum = 0x1234;          // a non-zero CheckSum, as the mingw linker leaves
    Bytes certificate;                   // when not empty, appended and named by the security directory
    bool resourceDirectory = true;       // whether the data directory names the section
    uint32_t resourceDirectorySize = 0;  // 0: the section's size
};

// An i386 GUI image whose only section is `section` at kFixtureSectionRva,
// raw data at kFixtureSectionOffset.
Bytes buildPeImage(const Bytes& section, const FixtureImageOptions& options = {});

struct FixtureString {
    std::u16string key;
    std::u16string value;  // written with a terminator after it
};

struct FixtureTable {
    std::u16string key;
    std::vector<FixtureString> strings;
};

// A VS_VERSIONINFO with fixed info (file version 1.2.3.4, product version
// 5.6.7.8), a StringFileInfo with the tables and a VarFileInfo.
Bytes buildVersionBlock(const std::vector<FixtureTable>& tables);

// The launcher's own string table: every key padded with blanks to its width.
std::vector<FixtureTable> paddedLauncherTables();

// An image with paddedLauncherTables() as version block 1 and a few other
// resources around it.
Bytes buildLauncherLikeImage(const FixtureImageOptions& options = {});

std::u16string blanks(size_t count);
