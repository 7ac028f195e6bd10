// A version block (VS_VERSIONINFO) made from values, for the installer:
// makensis' own version commands cannot hold every text as it is (a value
// cannot end in "$\"), while a resource that makensis adds as it is can.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The resource's bytes: the fixed file info of an application with the four
// numbers of `version` ("1.2.0.0") as its file and product version, and one
// string table (U.S. English, UTF-16) of the keys and values in order. The
// texts are UTF-8.
std::vector<unsigned char> versionResource(const std::string& version,
                                           const std::vector<std::pair<std::string, std::string>>& strings);
