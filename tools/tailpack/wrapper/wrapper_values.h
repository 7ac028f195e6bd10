// The values a tail carries: the checks that make every written value read
// back unchanged, and the tail's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tail/tail_record.h"

// The command-line option of a field, without its dashes: the field's name in
// lower case with dashes for blanks ("App Name" gives "app-name").
std::string fieldOptionName(size_t field);

// The longest value of a field that the launcher reads whole and without its
// too-long warning: two less than the capacity.
size_t longestFieldValue(size_t field);

// Whether the launcher would read the value back unchanged; false with the
// reason, naming the field and its limit.
bool checkFieldValue(size_t field, const std::string& value, std::string* error);

// Whether the further strings can be written and read back: none may hold a
// NUL byte (it would split the string in two), and the last may not be empty,
// since it could not be told from the zero bytes that may follow a tail. False
// with the reason.
bool checkExtraStrings(const std::vector<std::string>& extras, std::string* error);

// The fields whose values hold bytes outside ASCII, in table order. The
// Windows launcher logs field values byte for byte and its log is read in the
// system code page, where such bytes show as other characters than meant.
std::vector<size_t> nonAsciiFields(const TailRecord& record);

// The marker, the ten fields in table order and the further strings, each
// string with its terminator.
std::vector<unsigned char> buildTailBytes(const TailRecord& record, const std::vector<std::string>& extras);
