#include "tools/tailpack/wrapper/wrapper_values.h"

#include <gtest/gtest.h>

#include "tail/tail_marker.h"
#include "tail/tail_record.h"
#include "tests/support/refusal.h"

namespace {

TailParse parse(const std::vector<unsigned char>& bytes) {
    ByteSource source = byteSourceFromMemory(bytes.data(), bytes.size());
    return parseWrapperTail(source, buildTailMarker());
}

std::string fieldRefusal(size_t field, const std::string& value) {
    return refusal([&](std::string* error) { return checkFieldValue(field, value, error); });
}

std::string extrasRefusal(const std::vector<std::string>& extras) {
    return refusal([&](std::string* error) { return checkExtraStrings(extras, error); });
}

TEST(FieldOptionName, FollowsTheFieldTable) {
    const char* expected[kTailFieldCount] = {"app-name",
                                             "app-version",
                                             "jre-version",
                                             "gu-version",
                                             "min-splash-ms",
                                             "signature-public-key",
                                             "can-override-splash",
                                             "install-type",
                                             "silent-parameter",
                                             "update-url"};
    for (size_t i = 0; i < kTailFieldCount; ++i) EXPECT_EQ(fieldOptionName(i), expected[i]);
}

TEST(CheckFieldValue, AcceptsExactlyWhatReadsBackWhole) {
    struct Case {
        size_t field;
        std::string value;
        bool accepted;
    };
    const Case cases[] = {
        {0, "", true},
        {0, std::string(1022, 'a'), true},
        {0, std::string(1023, 'a'), false},  // would print the warning and shift App Version
        {0, std::string(5000, 'a'), false},
        {5, std::string(8190, 'F'), true},
        {5, std::string(8191, 'F'), false},
        {9, std::string(4998, 'u'), true},
        {9, std::string(4999, 'u'), false},
        {1, std::string("1.0\0x", 5), false},
        {7, std::string("\0", 1), false},
        {2, "\r\n\x1a\xff", true},
    };
    for (const Case& c : cases) {
        std::string problem = fieldRefusal(c.field, c.value);
        EXPECT_EQ(problem.empty(), c.accepted) << c.field << " " << c.value.size() << ": " << problem;
    }
}

TEST(CheckFieldValue, RefusalNamesTheFieldAndItsLimit) {
    std::string tooLong = fieldRefusal(5, std::string(9000, 'A'));
    EXPECT_NE(tooLong.find("Signature Public Key"), std::string::npos) << tooLong;
    EXPECT_NE(tooLong.find("--signature-public-key"), std::string::npos) << tooLong;
    EXPECT_NE(tooLong.find("8190"), std::string::npos) << tooLong;
    std::string nul = fieldRefusal(9, std::string("a\0b", 3));
    EXPECT_NE(nul.find("Update URL"), std::string::npos) << nul;
    EXPECT_NE(nul.find("NUL"), std::string::npos) << nul;
}

TEST(CheckExtraStrings, RefusesNulAndATrailingEmptyString) {
    EXPECT_EQ(extrasRefusal({}), "");
    EXPECT_EQ(extrasRefusal({"D", "", "/REPAIR"}), "");
    EXPECT_NE(extrasRefusal({"D", std::string("a\0b", 3)}).find("extra string 2"), std::string::npos);
    EXPECT_NE(extrasRefusal({"D", ""}), "");
}

// Every value the checks accept comes back unchanged through the launcher's reader.
TEST(BuildTailBytes, ReadsBackThroughTheLaunchersReader) {
    std::vector<TailRecord> records(3);
    records[1].values = {"Demo", "", "17", "", "700", std::string(1100, 'A'), "1", "temp_user", "/S", "0"};
    for (size_t i = 0; i < kTailFieldCount; ++i) records[2].values[i] = std::string(longestFieldValue(i), 'a' + i);
    records[2].values[3] = "line\r\nbreak\x1a and \x1d\x43 marker start";
    const std::vector<std::string> extras = {"D", "", "/REPAIR"};
    for (const TailRecord& record : records) {
        std::vector<unsigned char> image = {'M', 'Z', 0x1D, 0x43, 0x2A, 0, 1};
        std::vector<unsigned char> tail = buildTailBytes(record, extras);
        image.insert(image.end(), tail.begin(), tail.end());
        TailParse result = parse(image);
        ASSERT_TRUE(result.markerFound);
        EXPECT_TRUE(result.tooLong.empty());
        EXPECT_EQ(result.record.values, record.values);
    }
}

TEST(BuildTailBytes, LayoutIsMarkerThenTerminatedStrings) {
    TailRecord record;
    record.values[0] = "A";
    record.values[9] = "U";
    std::vector<unsigned char> tail = buildTailBytes(record, {"x"});
    std::vector<unsigned char> expected = buildTailMarker();
    const char rest[] = "A\0\0\0\0\0\0\0\0\0U\0x";  // plus the literal's own terminator
    expected.insert(expected.end(), rest, rest + sizeof rest);
    EXPECT_EQ(tail, expected);
}

}  // namespace
