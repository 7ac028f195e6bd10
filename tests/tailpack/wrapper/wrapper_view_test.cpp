#include "tools/tailpack/wrapper/wrapper_view.h"

#include <gtest/gtest.h>

#include "tests/tailpack/image_fixture.h"
#include "tools/tailpack/wrapper/wrapper_values.h"
#include "tools/tailpack/wrapper/write_plan.h"

namespace {

using fixture::concat;

Bytes packed(const Bytes& image, const TailRecord& record, const std::vector<std::string>& extras) {
    WriteRequest r;
    r.record = record;
    r.extras = extras;
    Bytes out;
    std::string error;
    EXPECT_TRUE(planWrite(image, r, &out, &error)) << error;
    return out;
}

TEST(ViewTail, NoMarkerIsNotFound) {
    EXPECT_FALSE(viewTail(fixture::peImage()).found);
    EXPECT_FALSE(viewTail(Bytes()).found);
}

TEST(ViewTail, ShowsFieldsExtrasAndPaddingOfAPackedWindowsImage) {
    TailRecord record;
    record.values[0] = "Demo";
    record.values[7] = "temp_user";
    Bytes file = packed(fixture::peImage(), record, {"D", "", "/REPAIR"});
    TailView view = viewTail(file);
    ASSERT_TRUE(view.found);
    EXPECT_EQ(view.offset, fixture::kPeImageEnd);
    EXPECT_EQ(view.kind, ExecutableKind::windowsX86);
    EXPECT_EQ(view.record.values, record.values);
    EXPECT_EQ(view.extras, (std::vector<std::string>{"D", "", "/REPAIR"}));
    // 128 marker bytes, 23 of fields and 11 of extras, then zeros up to a multiple of 8.
    EXPECT_EQ(file.size(), fixture::kPeImageEnd + 128 + 23 + 11 + 6);
    EXPECT_EQ(view.padding, 6u);
    EXPECT_TRUE(view.tooLong.empty());
}

TEST(ViewTail, ExtrasStopAtTheCertificateTable) {
    TailRecord record;
    Bytes file = fixture::signedCopy(packed(fixture::peImage(), record, {"last"}));
    TailView view = viewTail(file);
    ASSERT_TRUE(view.found);
    EXPECT_TRUE(view.signedImage);
    EXPECT_EQ(view.extras, std::vector<std::string>{"last"});
}

// A tail written by other means, with a field too long: the view shows the
// launcher's shift, not what the writer meant.
TEST(ViewTail, ShowsTheShiftOfATooLongField) {
    Bytes tail = buildTailBytes(TailRecord{}, {});
    tail.resize(128);  // marker only
    std::string longName(1030, 'n');
    longName.replace(1023, 7, "REST123");
    Bytes file = concat(fixture::elfProgram64(), tail);
    file = concat(file, fixture::bytesOf(longName));
    file.push_back(0);
    file = concat(file, fixture::bytesOf(std::string("1.0\0", 4)));
    TailView view = viewTail(file);
    ASSERT_TRUE(view.found);
    EXPECT_EQ(view.record.values[0], longName.substr(0, 1023));
    EXPECT_EQ(view.record.values[1], "REST123");
    EXPECT_EQ(view.record.values[2], "1.0");
    ASSERT_EQ(view.tooLong.size(), 1u);
    EXPECT_EQ(view.tooLong[0].field, 0u);
    EXPECT_NE(formatTailText(view).find("Warning: App Name reaches 1023 bytes of its 1024"), std::string::npos);
}

TEST(ViewTail, StringCutByTheEndOfTheFileIsAnExtra) {
    Bytes file = concat(fixture::elfProgram64(), buildTailBytes(TailRecord{}, {"ab"}));
    file.pop_back();  // the terminator of "ab"
    TailView view = viewTail(file);
    EXPECT_EQ(view.extras, std::vector<std::string>{"ab"});
    EXPECT_EQ(view.padding, 0u);
}

TEST(FormatTail, TextEscapesControlBytes) {
    TailView view;
    view.found = true;
    view.offset = 42;
    view.record.values[0] = "a\r\nb\x1a\x7f\\c";
    view.extras = {"\x01"};
    std::string text = formatTailText(view);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Wrapper tail at offset 42");
    EXPECT_NE(text.find("\nApp Name = a\\x0d\\x0ab\\x1a\\x7f\\c\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nUpdate URL = \n"), std::string::npos);
    EXPECT_NE(text.find("\nExtra 1 = \\x01\n"), std::string::npos);
}

TEST(FormatTail, JsonGivesUtf8TextOrNullAndAlwaysTheBytes) {
    TailView view;
    view.found = true;
    view.offset = 7;
    view.kind = ExecutableKind::linuxElf;
    view.record.values[0] = "q\"\\\r\n\x1a\x7f";
    view.record.values[1] = "\xc3\xa9\xe2\x82\xac";  // é€
    view.record.values[2] = "\xe9";                  // é in Latin-1: not UTF-8
    view.record.values[3] = "\xc0\xaf";              // an overlong "/"
    view.record.values[4] = "\xed\xa0\x80";          // a surrogate
    view.extras = {"x", "\xff"};
    view.padding = 3;
    std::string json = formatTailJson(view);
    EXPECT_EQ(
        json,
        "{\"offset\": 7, \"kind\": \"linux-elf\", \"signed\": false, \"fields\": {\"App Name\": "
        "\"q\\\"\\\\\\u000d\\u000a\\u001a\\u007f\", \"App Version\": \"\xc3\xa9\xe2\x82\xac\", \"JRE Version\": null, "
        "\"GU Version\": null, \"Min Splash MS\": null, \"Signature Public Key\": \"\", \"Can Override "
        "Splash\": \"\", \"Install Type\": \"\", \"Silent Parameter\": \"\", \"Update URL\": \"\"}, "
        "\"fields_hex\": {\"App Name\": \"71225c0d0a1a7f\", \"App Version\": \"c3a9e282ac\", \"JRE Version\": \"e9\", "
        "\"GU Version\": \"c0af\", \"Min Splash MS\": \"eda080\", \"Signature Public Key\": \"\", \"Can Override "
        "Splash\": \"\", \"Install Type\": \"\", \"Silent Parameter\": \"\", \"Update URL\": \"\"}, "
        "\"extra\": [\"x\", null], \"extra_hex\": [\"78\", \"ff\"], \"padding\": 3, \"warnings\": []}\n");
}

}  // namespace
