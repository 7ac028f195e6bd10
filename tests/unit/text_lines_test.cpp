// The one line splitter that the readers of line-based texts share.
#include "text/text_lines.h"

#include <gtest/gtest.h>

TEST(TextLines, SplitsAtLineFeedsOnly) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        {"\n\n", {"", ""}},
        {"a\rb", {"a\rb"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(textLines(c.text), c.lines) << c.text;
}

TEST(TextLines, DropsOnlyTheCarriageReturnOfCrLf) {
    EXPECT_EQ(withoutCarriageReturn("a\r"), "a");
    EXPECT_EQ(withoutCarriageReturn("a\r\r"), "a\r");
    EXPECT_EQ(withoutCarriageReturn("\ra"), "\ra");
    EXPECT_EQ(withoutCarriageReturn(""), "");
}
