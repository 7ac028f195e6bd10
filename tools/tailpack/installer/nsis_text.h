// Values as the text of double-quoted NSIS strings. makensis reads a line in
// steps, each blind to the escapes of the others: "$\t", "$\n" and "$\r" turn
// into their characters first, then "${NAME}" and "$%NAME%" expand, then the
// line splits into strings, "$\" before a quote of any kind giving the quote,
// and at last the installer reads "$$", variables and "$(NAME)" when it runs.
// So "$$" followed by "\t" still holds "$\t", and "$$\"" still ends no string.
// Strings that only makensis reads (its version commands) cannot even end in
// "$\": the installer's version block is a resource of the tool's own.
#pragma once

#include <string>

// The name of the variable that stays empty, which the script declares and
// sets (the installer reads nothing in its place, so it stands between a "$"
// and a backslash to keep them apart).
constexpr const char* kNothingVariable = "nothing";

// The text of a string that the installer reads when it runs (a registry
// value, a shortcut's field, a message, a path): "$" as "$$", a quote as
// "$\"", line breaks and tabs as "$\n", "$\r" and "$\t", other control
// characters and a "{" or "%" right after a "$" as ${U+XX}, and a backslash
// right after a "$" behind $nothing.
std::string nsisText(const std::string& text);

// nsisText in double quotes.
std::string nsisQuoted(const std::string& text);
