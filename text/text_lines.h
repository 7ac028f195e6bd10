// The lines of a text, for the readers of line-based files and of what
// programs print.
#pragma once

#include <string>
#include <vector>

// The text's lines, each without its line feed; a carriage return before it
// stays, for the callers that keep it. A last line without a line feed is a
// line; a text that ends in one has no empty line after it, and an empty text
// has none.
std::vector<std::string> textLines(const std::string& text);

// The line without the carriage return that ends a CR LF line.
std::string withoutCarriageReturn(std::string line);

// The text without the blanks, tabs and line ends around it.
std::string trimmed(const std::string& text);

// The text with each `c` doubled, as a format in which `c` escapes itself
// reads it back as it was ("&&" for "&" in a Windows menu name, "%%" for "%"
// in the recipe rpmbuild reads).
std::string withDoubled(const std::string& text, char c);
