#include "formats/pe/pe_resources.h"

#include <algorithm>
#include <set>

#include "formats/byte_fields.h"
#include "formats/failure.h"

namespace {

constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kDirectoryHeaderSize = 16;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kDataEntrySize = 16;
constexpr int kLanguageLevel = 2;  // type, name, language
// Directories may overlap, so a small file could still describe a tree whose
// entries multiply; no real image comes near this many.
constexpr uint32_t kMaxTreeEntries = 1u << 16;

// What walking the tree needs; offsets in the tree are relative to its root.
struct ResourceTree {
    const std::vector<unsigned char>& file;
    const PeImage& image;
    uint32_t rootRva;
    std::set<uint32_t> directoriesSeen;
    uint32_t entriesLeft;
    std::vector<PeResource>* resources;
    std::string* error;
};

bool treeBytes(const ResourceTree& tree, uint32_t relative, uint32_t length, uint32_t* offset) {
    uint64_t rva = static_cast<uint64_t>(tree.rootRva) + relative;
    if (rva > UINT32_MAX) return false;
    return rvaToOffset(tree.image, static_cast<uint32_t>(rva), length, offset);
}

bool readEntryId(const ResourceTree& tree, uint32_t field, PeResourceId* id) {
    *id = PeResourceId{};
    if ((field & kHighBit) == 0) {
        id->number = field;
        return true;
    }
    id->named = true;
    uint32_t at = 0;
    if (!treeBytes(tree, field & ~kHighBit, 2, &at)) return fail(tree.error, "resource name outside the image");
    uint16_t length = readLe16(tree.file, at);
    uint32_t text = 0;
    if (!treeBytes(tree, (field & ~kHighBit) + 2, 2u * length, &text)) {
        return fail(tree.error, "resource name outside the image");
    }
    for (uint32_t i = 0; i < length; ++i) id->name.push_back(static_cast<char16_t>(readLe16(tree.file, text + 2 * i)));
    return true;
}

bool readLeaf(const ResourceTree& tree, uint32_t relative, PeResource leaf) {
    uint32_t at = 0;
    if (!treeBytes(tree, relative, kDataEntrySize, &at))
        return fail(tree.error, "resource data entry outside the image");
    leaf.dataRva = readLe32(tree.file, at);
    leaf.size = readLe32(tree.file, at + 4);
    leaf.codePage = readLe32(tree.file, at + 8);
    if (!rvaToOffset(tree.image, leaf.dataRva, leaf.size, &leaf.fileOffset)) {
        return fail(tree.error, "resource data outside the image's sections");
    }
    tree.resources->push_back(leaf);
    return true;
}

bool readDirectory(ResourceTree& tree, uint32_t relative, int level, const PeResource& path) {
    // A directory reached twice would let a small file describe a huge tree.
    if (!tree.directoriesSeen.insert(relative).second) return fail(tree.error, "resource directory used twice");
    uint32_t header = 0;
    if (!treeBytes(tree, relative, kDirectoryHeaderSize, &header)) {
        return fail(tree.error, "resource directory outside the image");
    }
    uint32_t count = static_cast<uint32_t>(readLe16(tree.file, header + 12)) + readLe16(tree.file, header + 14);
    if (count > tree.entriesLeft) return fail(tree.error, "resource tree has too many entries");
    tree.entriesLeft -= count;
    uint32_t entries = 0;
    if (!treeBytes(tree, relative + kDirectoryHeaderSize, count * kEntrySize, &entries)) {
        return fail(tree.error, "resource directory entries outside the image");
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameField = readLe32(tree.file, entries + kEntrySize * i);
        uint32_t dataField = readLe32(tree.file, entries + kEntrySize * i + 4);
        PeResource leaf = path;
        PeResourceId id;
        if (!readEntryId(tree, nameField, &id)) return false;
        if (level == 0) {
            leaf.type = id;
        } else if (level == 1) {
            leaf.name = id;
        } else {
            if (id.named) return fail(tree.error, "resource language given by name");
            leaf.language = id.number;
        }
        bool subdirectory = (dataField & kHighBit) != 0;
        if (subdirectory != (level < kLanguageLevel)) return fail(tree.error, "resource tree not three levels deep");
        bool ok = subdirectory ? readDirectory(tree, dataField & ~kHighBit, level + 1, leaf)
                               : readLeaf(tree, dataField, leaf);
        if (!ok) return false;
    }
    return true;
}

// --- version block ---

// A node of the version block: the header every level shares.
struct VersionNode {
    uint32_t end = 0;  // file offset just after the node
    uint16_t valueLength = 0;
    uint16_t type = 0;
    std::u16string key;
    uint32_t valueStart = 0;
    uint32_t valueBytes = 0;  // what the node holds of its value
    uint32_t childrenStart = 0;
};

constexpr uint32_t kVersionNodeHeader = 6;
constexpr uint16_t kTextValue = 1;
constexpr uint32_t kFixedInfoSize = 52;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

// Nodes are aligned to 32 bits from the start of the resource's data.
uint32_t alignFrom(uint32_t base, uint32_t at) { return base + ((at - base + 3) & ~3u); }

bool readVersionNode(const std::vector<unsigned char>& file, uint32_t base, uint32_t at, uint32_t limit,
                     VersionNode* node, std::string* error) {
    *node = VersionNode{};
    if (at > limit || limit - at < kVersionNodeHeader) return fail(error, "version node cut off");
    uint16_t length = readLe16(file, at);
    if (length < kVersionNodeHeader || length > limit - at) return fail(error, "version node overruns its parent");
    node->end = at + length;
    node->valueLength = readLe16(file, at + 2);
    node->type = readLe16(file, at + 4);
    uint32_t key = at + kVersionNodeHeader;
    for (;;) {
        if (node->end - key < 2) return fail(error, "version node key without terminator");
        char16_t unit = static_cast<char16_t>(readLe16(file, key));
        key += 2;
        if (unit == 0) break;
        node->key.push_back(unit);
    }
    node->valueStart = std::min(alignFrom(base, key), node->end);
    uint32_t declared = node->type == kTextValue ? 2u * node->valueLength : node->valueLength;
    // Some compilers count a text value in bytes; the node's own length bounds it.
    node->valueBytes = std::min(declared, node->end - node->valueStart);
    node->childrenStart = std::min(alignFrom(base, node->valueStart + node->valueBytes), node->end);
    return true;
}

// Calls visit(child) for each child of `parent`; stops at the first failure.
template <typename Visit>
bool forEachChild(const std::vector<unsigned char>& file, uint32_t base, const VersionNode& parent, std::string* error,
                  Visit visit) {
    uint32_t at = parent.childrenStart;
    while (at < parent.end) {
        VersionNode child;
        if (!readVersionNode(file, base, at, parent.end, &child, error)) return false;
        if (!visit(child)) return false;
        at = alignFrom(base, child.end);
    }
    return true;
}

VersionString readVersionString(const std::vector<unsigned char>& file, const std::u16string& table,
                                const VersionNode& node) {
    VersionString string;
    string.table = table;
    string.key = node.key;
    string.valueOffset = node.valueStart;
    uint32_t units = node.valueBytes / 2;
    bool ended = false;
    for (uint32_t i = 0; i < units; ++i) {
        char16_t unit = static_cast<char16_t>(readLe16(file, node.valueStart + 2 * i));
        if (unit == 0) ended = true;
        if (!ended) string.value.push_back(unit);
    }
    string.slotUnits = units > 0 && readLe16(file, node.valueStart + 2 * (units - 1)) == 0 ? units - 1 : units;
    return string;
}

}  // namespace

bool readPeResources(const std::vector<unsigned char>& file, const PeImage& image, std::vector<PeResource>* resources,
                     std::string* error) {
    resources->clear();
    if (image.directories.size() <= kResourceDirectory) return true;
    const PeDataDirectory& directory = image.directories[kResourceDirectory];
    if (directory.address == 0 && directory.size == 0) return true;
    ResourceTree tree{file, image, directory.address, {}, kMaxTreeEntries, resources, error};
    if (!readDirectory(tree, 0, 0, PeResource{})) {
        resources->clear();
        return false;
    }
    return true;
}

const PeResource* findResource(const std::vector<PeResource>& resources, uint32_t type, uint32_t name) {
    for (const PeResource& resource : resources) {
        if (!resource.type.named && resource.type.number == type && !resource.name.named &&
            resource.name.number == name) {
            return &resource;
        }
    }
    return nullptr;
}

std::vector<const PeResource*> findResources(const std::vector<PeResource>& resources, uint32_t type) {
    std::vector<const PeResource*> found;
    for (const PeResource& resource : resources) {
        if (!resource.type.named && resource.type.number == type) found.push_back(&resource);
    }
    return found;
}

bool readVersionInfo(const std::vector<unsigned char>& file, const PeResource& resource, VersionInfo* info,
                     std::string* error) {
    *info = VersionInfo{};
    if (!inRange(file, resource.fileOffset, resource.size)) return fail(error, "version block outside the file");
    uint32_t base = resource.fileOffset;
    VersionNode root;
    if (!readVersionNode(file, base, base, base + resource.size, &root, error)) return false;
    if (root.key != u"VS_VERSION_INFO") return fail(error, "not a version block");
    if (root.valueBytes >= kFixedInfoSize && readLe32(file, root.valueStart) == kFixedInfoSignature) {
        info->hasFixedInfo = true;
        info->fixedInfoOffset = root.valueStart;
        info->fileVersionMs = readLe32(file, root.valueStart + 8);
        info->fileVersionLs = readLe32(file, root.valueStart + 12);
        info->productVersionMs = readLe32(file, root.valueStart + 16);
        info->productVersionLs = readLe32(file, root.valueStart + 20);
    }
    return forEachChild(file, base, root, error, [&](const VersionNode& block) {
        if (block.key != u"StringFileInfo") return true;
        return forEachChild(file, base, block, error, [&](const VersionNode& table) {
            return forEachChild(file, base, table, error, [&](const VersionNode& string) {
                info->strings.push_back(readVersionString(file, table.key, string));
                return true;
            });
        });
    });
}

bool readVersionBlocks(const std::vector<unsigned char>& file, const PeImage& image, std::vector<VersionInfo>* blocks,
                       std::string* error) {
    blocks->clear();
    std::vector<PeResource> resources;
    std::string reason;
    if (!readPeResources(file, image, &resources, &reason)) return fail(error, "bad resource tree (" + reason + ")");
    for (const PeResource* resource : findResources(resources, kResourceVersion)) {
        VersionInfo info;
        if (!readVersionInfo(file, *resource, &info, &reason)) return fail(error, "bad version block (" + reason + ")");
        blocks->push_back(std::move(info));
    }
    return true;
}
