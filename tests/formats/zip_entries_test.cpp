// The zip reader and the inflater that read a jar's entries: every block type
// decoded, and damaged streams and archives refused with a reason.
#include "formats/zip/zip_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/zip/inflate.h"
#include "tests/support/refusal.h"
#include "tests/support/zip_fixture.h"

namespace {

std::vector<unsigned char> fromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string inflated(const std::vector<unsigned char>& stream, size_t limit, std::string* problem) {
    std::vector<unsigned char> out;
    *problem =
        refusal([&](std::string* error) { return inflateBytes(stream.data(), stream.size(), limit, &out, error); });
    return std::string(out.begin(), out.end());
}

// Raw deflate streams as zlib writes them, one of each block type.
const char kStored[] = "010c00f3ff73746f726564206279746573";
const char kFixed[] = "f34dccccd375ce492c2eb6524849cdcdd7f3050af072f962170600";
const char kDynamic[] =
    "edd6315203310c05d09e53708100b677bddeb4b90057582a60523049ee3f14b4f815aa556b24ebeb7f4bff723deef7d3fbf1"
    "f83c3f5fbf3e5e7f8edbe3f4f6f27ddc9e2eff85ca3cb4cc433b0af679acaef35843de82f73ada1c40d7d0264a2edb3cb655"
    "d44427e8b2236fd734016f931cf0de8a9abbd89390a43fbd879a2bf00d8c1ae3ac607da0e68a362b463d2478891a180af206"
    "e8eba216d81bf015f100d6a18801e81bc6b929af0563c15e8441d87b6cd26248cc4a115252092a578ad74fd10fd3cfd48fd6"
    "26d00619b17da53dc7fd5882fbb8c7f6bfee86ee8dee94ee5b0fded31abbdebafa720b2de64de469e4855ad07bc9b3ed2183"
    "08706946d38ca6194d339a6634cd689ad134a36946d38ca619fd1bc82f";

std::string dynamicText() {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "Class-Path: lib/part-" + std::to_string(i * i % 97) + ".jar\n";
    return text;
}

TEST(Inflate, DecodesEachBlockType) {
    std::string problem;
    EXPECT_EQ(inflated(fromHex(kStored), 100, &problem), "stored bytes");
    EXPECT_EQ(problem, "");
    EXPECT_EQ(inflated(fromHex(kFixed), 100, &problem), "Main-Class: demo.Main\r\nMain-Class: demo.Main\r\n");
    EXPECT_EQ(problem, "");
    const std::string text = dynamicText();
    EXPECT_EQ(inflated(fromHex(kDynamic), text.size(), &problem), text);
    EXPECT_EQ(problem, "");
}

TEST(Inflate, RefusesDamagedStreams) {
    const std::vector<unsigned char> dynamic = fromHex(kDynamic);
    struct Case {
        std::vector<unsigned char> stream;
        size_t limit;
        const char* reason;
    };
    const Case cases[] = {
        {std::vector<unsigned char>(dynamic.begin(), dynamic.begin() + 200), 1 << 20, "ends early"},
        {dynamic, dynamicText().size() - 1, "larger than expected"},
        {fromHex("010c00f3fe73746f726564206279746573"), 100, "length is damaged"},
        {fromHex("010c00f3ff73746f72"), 100, "ends early"},
        {fromHex("07"), 100, "unknown type"},
        // A fixed block whose first code is a match: it refers back before the start.
        {fromHex("030100"), 100, "before its start"},
        {{}, 100, "ends early"},
    };
    for (const Case& c : cases) {
        std::string problem;
        inflated(c.stream, c.limit, &problem);
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
}

TEST(ZipEntries, RefusesWhatIsNoArchive) {
    std::vector<ZipEntry> entries;
    for (const std::string& bytes :
         {std::string("PK"), std::string(100, 'x'), std::string("PK\5\6") + std::string(14, '\0') + "\xff\xff"}) {
        const std::vector<unsigned char> data(bytes.begin(), bytes.end());
        EXPECT_NE(refusal([&](std::string* error) { return readZipEntries(data, &entries, error); }), "");
    }
    // An empty archive: only its end record.
    const std::string empty = std::string("PK\5\6") + std::string(18, '\0');
    EXPECT_EQ(refusal([&](std::string* error) {
                  return readZipEntries(std::vector<unsigned char>(empty.begin(), empty.end()), &entries, error);
              }),
              "");
    EXPECT_TRUE(entries.empty());
}

TEST(ZipEntries, AStoredEntryWhoseSizesDisagreeIsNotRead) {
    struct Case {
        uint32_t size;
        const char* problem;
    };
    const Case cases[] = {
        {10, ""},
        {3, "META-INF/MANIFEST.MF is stored, but its directory gives it two sizes"},
        {1000, "META-INF/MANIFEST.MF is stored, but its directory gives it two sizes"},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> archive =
            archiveOf(localRecord("META-INF/MANIFEST.MF", "Main-Cla:x"), {{"META-INF/MANIFEST.MF", 0, 10, c.size}});
        std::vector<ZipEntry> entries;
        std::string error;
        ASSERT_TRUE(readZipEntries(archive, &entries, &error)) << error;
        ASSERT_EQ(entries.size(), 1u);
        std::vector<unsigned char> bytes;
        EXPECT_EQ(refusal([&](std::string* reason) { return readZipEntry(archive, entries[0], &bytes, reason); }),
                  c.problem);
        if (*c.problem == '\0') {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Main-Cla:x");
        }
    }
}

TEST(ZipEntries, EntriesThatShareBytesAreRefused) {
    const std::string first = localRecord("a.txt", "first");
    const std::string second = localRecord("b.txt", "second");
    const uint32_t after = static_cast<uint32_t>(first.size());
    // An entry whose data holds a whole local record, which a second entry points at.
    const std::string inner = localRecord("inner.txt", "inner");
    const std::string outer = localRecord("outer.txt", inner);
    const uint32_t innerSize = static_cast<uint32_t>(inner.size());
    const uint32_t innerAt = static_cast<uint32_t>(outer.size()) - innerSize;
    struct Case {
        std::string locals;
        std::vector<CentralEntry> central;
        const char* problem;
    };
    const Case cases[] = {
        {first + second, {{"a.txt", 0, 5, 5}, {"b.txt", after, 6, 6}}, ""},
        // The directory's order need not be the archive's.
        {first + second, {{"b.txt", after, 6, 6}, {"a.txt", 0, 5, 5}}, ""},
        // One name for two entries of their own bytes, as jar writers that add make: java reads them.
        {first + second, {{"a.txt", 0, 5, 5}, {"a.txt", after, 6, 6}}, ""},
        {first,
         {{"META-INF/MANIFEST.MF", 0, 5, 5}, {"META-INF/MANIFEST.MF", 0, 5, 5}},
         "its entries META-INF/MANIFEST.MF and META-INF/MANIFEST.MF share one local header"},
        {first, {{"a.txt", 0, 5, 5}, {"copy.txt", 0, 5, 5}}, "its entries a.txt and copy.txt share one local header"},
        {outer,
         {{"inner.txt", innerAt, 5, 5}, {"outer.txt", 0, innerSize, innerSize}},
         "its entries outer.txt and inner.txt overlap"},
        // Sizes that reach into the next entry's local header.
        {first + second, {{"a.txt", 0, 6, 6}, {"b.txt", after, 6, 6}}, "its entries a.txt and b.txt overlap"},
        {first, {{"a.txt", 0, 5, 5}, {"b.txt", 3, 5, 5}}, "the local header of b.txt is damaged"},
        {first, {{"a.txt", 0, 500, 500}}, "a.txt ends past the archive"},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> archive = archiveOf(c.locals, c.central);
        std::vector<ZipEntry> entries;
        EXPECT_EQ(refusal([&](std::string* error) { return readZipEntries(archive, &entries, error); }), c.problem)
            << c.central[0].name << ", " << c.central[1 % c.central.size()].name;
        if (*c.problem == '\0') {
            EXPECT_EQ(entries.size(), c.central.size());
        }
    }
}

}  // namespace
