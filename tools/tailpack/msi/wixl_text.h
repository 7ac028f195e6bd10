// Values as wixl 0.101's preprocessor gives them back, which the WiX
// source's every attribute passes through before xmlText: it reads "$(" as a
// variable's start, drops a "$" that neither "$" nor "(" follows and makes a
// run of "$" one shorter, so each run gets one "$" more. No text gives "$("
// back; the plan refuses it (hasWixlVariable).
#pragma once

#include <string>

std::string wixlText(const std::string& text);
bool hasWixlVariable(const std::string& text);
