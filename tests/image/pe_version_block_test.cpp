// The version block the installer carries, made from values and read back
// by the PE reader.
#include "formats/pe/pe_version_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/byte_fields.h"
#include "formats/pe/pe_resources.h"
#include "text/utf16_text.h"

namespace {

TEST(VersionResource, ReadsBackAsTheVersionBlockOfAProgram) {
    const std::vector<std::pair<std::string, std::string>> strings = {{"ProductName", "Zo\xC3\xAB \"x\" a$\\"},
                                                                      {"CompanyName", "c$\\tb"},
                                                                      {"LegalCopyright", ""},
                                                                      {"FileDescription", "odd"}};
    const std::vector<unsigned char> bytes = versionResource("1.2.3.65535", strings);
    // The reader takes a resource of a file: here the whole file.
    PeResource resource;
    resource.fileOffset = 0;
    resource.size = static_cast<uint32_t>(bytes.size());
    VersionInfo info;
    std::string error;
    ASSERT_TRUE(readVersionInfo(bytes, resource, &info, &error)) << error;
    ASSERT_EQ(info.strings.size(), strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(utf8FromUtf16(info.strings[i].key), strings[i].first);
        EXPECT_EQ(utf8FromUtf16(info.strings[i].value), strings[i].second);
        EXPECT_EQ(utf8FromUtf16(info.strings[i].table), "040904B0");
    }
    EXPECT_EQ(static_cast<size_t>(bytes[0] | (bytes[1] << 8)), bytes.size());
    EXPECT_EQ(readLe32(bytes, info.fixedInfoOffset), 0xFEEF04BDu);
    EXPECT_EQ(readLe32(bytes, info.fixedInfoOffset + 8), 0x00010002u);   // 1.2
    EXPECT_EQ(readLe32(bytes, info.fixedInfoOffset + 12), 0x0003FFFFu);  // 3.65535
}

}  // namespace
