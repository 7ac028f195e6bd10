// The resource directory tree of a PE image (type, name, language) and the
// version block (VS_VERSIONINFO) that one of its leaves holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/pe_image.h"

constexpr uint32_t kResourceIcon = 3;
constexpr uint32_t kResourceGroupIcon = 14;
constexpr uint32_t kResourceVersion = 16;
constexpr uint32_t kResourceManifest = 24;

// One level's identifier: a number, or a string when `named`.
struct PeResourceId {
    bool named = false;
    uint32_t number = 0;
    std::u16string name;
};

// A leaf of the tree and where its data lies.
struct PeResource {
    PeResourceId type;
    PeResourceId name;
    uint32_t language = 0;
    uint32_t dataRva = 0;
    uint32_t size = 0;
    uint32_t codePage = 0;
    uint32_t fileOffset = 0;
};

// Reads every leaf, in the tree's order. An image without a resource directory
// has none. False with a reason when the tree is not three levels deep, points
// outside the image's sections, uses a directory twice, or a leaf's data lies
// outside the file.
bool readPeResources(const std::vector<unsigned char>& file, const PeImage& image, std::vector<PeResource>* resources,
                     std::string* error);

// The first leaf (in any language) with a numbered type and name, or null.
const PeResource* findResource(const std::vector<PeResource>& resources, uint32_t type, uint32_t name);

// Every leaf with a numbered type.
std::vector<const PeResource*> findResources(const std::vector<PeResource>& resources, uint32_t type);

// One string of a version block's StringFileInfo.
struct VersionString {
    std::u16string table;  // the string table's key: language and code page in hex, e.g. 040904B0
    std::u16string key;
    std::u16string value;      // the text before the first terminator
    uint32_t valueOffset = 0;  // file offset of the value's first UTF-16 unit
    uint32_t slotUnits = 0;    // UTF-16 units that the value's slot holds before its final terminator
};

struct VersionInfo {
    bool hasFixedInfo = false;
    uint32_t fixedInfoOffset = 0;  // file offset of the VS_FIXEDFILEINFO, when there is one
    uint32_t fileVersionMs = 0;
    uint32_t fileVersionLs = 0;
    uint32_t productVersionMs = 0;
    uint32_t productVersionLs = 0;
    std::vector<VersionString> strings;
};

// Parses the version block that `resource` (a kResourceVersion leaf of
// `file`) holds. False with a reason when its nodes overrun one another or
// the resource's data.
bool readVersionInfo(const std::vector<unsigned char>& file, const PeResource& resource, VersionInfo* info,
                     std::string* error);

// Every version block of the image whose headers `image` holds, in the
// resource tree's order; false with "bad resource tree (...)" or "bad
// version block (...)".
bool readVersionBlocks(const std::vector<unsigned char>& file, const PeImage& image, std::vector<VersionInfo>* blocks,
                       std::string* error);
