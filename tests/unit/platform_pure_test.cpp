#include <gtest/gtest.h>

#include "platform/dir_search_pattern.h"
#include "platform/modified_utf8.h"

namespace {

TEST(DirSearchPattern, AddsTheWildcard) {
    EXPECT_EQ(dirSearchPattern("C:\\Apps"), "C:\\Apps/*");
    EXPECT_EQ(dirSearchPattern("C:\\Apps\\"), "C:\\Apps\\*");
    EXPECT_EQ(dirSearchPattern("C:/Apps/"), "C:/Apps/*");
    EXPECT_EQ(dirSearchPattern("x"), "x/*");
}

TEST(EncodeModifiedUtf8, OneToThreeBytesPerUnit) {
    EXPECT_EQ(encodeModifiedUtf8(u"plain"), "plain");
    EXPECT_EQ(encodeModifiedUtf8(u"r\u00e9sum\u00e9"), "r\xc3\xa9sum\xc3\xa9");
    EXPECT_EQ(encodeModifiedUtf8(u"\u20ac"), "\xe2\x82\xac");
    EXPECT_EQ(encodeModifiedUtf8(std::u16string(1, u'\0')), "\xc0\x80");
    // U+1F600 as a surrogate pair, each half encoded on its own.
    EXPECT_EQ(encodeModifiedUtf8(u"\U0001F600"), "\xed\xa0\xbd\xed\xb8\x80");
}

}  // namespace
