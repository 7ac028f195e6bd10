// The layout of the tool's help: entries of a head (an option with its value,
// or a command with its arguments) and a text that starts in a column of its
// own and is wrapped at the help's width.
#pragma once

#include <cstddef>
#include <string>

#include "tools/tailpack/cli/arguments.h"

// The widest line an entry makes, unless one word is wider.
constexpr size_t kHelpWidth = 105;

// The head after two blanks, the text from `column` on, wrapped at word
// boundaries with its further lines indented to the column. A head that
// leaves no two blanks before the column puts the text on the next line.
std::string helpEntry(const std::string& head, const std::string& text, size_t column);

// A group's heading, an entry for each option ("--name VALUE" and its help)
// and its note.
std::string optionGroupText(const OptionGroup& group);
