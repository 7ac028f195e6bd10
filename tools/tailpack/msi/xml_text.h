// Values as the text of XML attributes in double quotes, which is all the
// WiX source holds: "&", "<", ">", quotes as entities. Control characters
// have no place in an MSI's strings; the plan refuses them before.
#pragma once

#include <string>

std::string xmlText(const std::string& text);

// A value as wixl 0.101's preprocessor gives it back, before xmlText: it
// reads "$(" in any attribute as a variable's start, drops a "$" that
// neither "$" nor "(" follows and makes a run of "$" one shorter, so each
// run gets one "$" more. No text gives "$(" back; the plan refuses it
// (hasWixlVariable).
std::string wixlText(const std::string& text);
bool hasWixlVariable(const std::string& text);
