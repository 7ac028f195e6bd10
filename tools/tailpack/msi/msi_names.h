// The names an MSI database holds and their limits: identifiers of its rows,
// the short (8.3) names of its files and folders beside their long ones,
// its three-number ProductVersion, and the GUIDs of its components.
#pragma once

#include <string>
#include <vector>

// An identifier of a row (a file's, a folder's, a component's): a letter or
// "_", then letters, digits, "_" and "."; at most 72 characters.
constexpr size_t kMsiIdentifierLimit = 72;
bool isMsiIdentifier(const std::string& text);

// The longest text of a Property value or a registry value that the tool
// writes: 255, the most the tables' string columns that hold names declare.
constexpr size_t kMsiTextLimit = 255;

// Whether the name is a short (8.3) file name: one to eight characters, then
// optionally a dot and one to three, none of them a blank or one of
// \ / : * ? " < > | + , ; = [ ].
bool isShortName(const std::string& name);

// The Name values of the entries of one folder, in order: a name that is
// itself a short name stays as it is, any other becomes "SHORT|long" with a
// short name of its own (its first letters and digits in capitals, "~N",
// its extension's first three), unique in the folder without regard to case.
std::vector<std::string> msiFolderNames(const std::vector<std::string>& names);

// Whether UTF-8 text is within Windows-1252, the package's code page: wixl
// 0.101 writes no other (a character outside it empties a property's value
// or ends wixl by a segmentation fault, whatever the Codepage), and
// Windows Installer supports no UTF-8 database.
bool inPackageCodePage(const std::string& text);

// ProductVersion, "MAJOR.MINOR.BUILD", from the version block's four
// numbers ("1.2.0.0"): the installer compares only these three, so a fourth
// other than 0 is refused, as are a major or minor number above 255 and a
// build above 65535; false with the reason.
bool msiProductVersion(const std::string& fourNumbers, std::string* version, std::string* error);

// The ProductVersion right after `version` (MAJOR.MINOR.BUILD): the build
// one more, else the minor, else the major; empty after 255.255.65535.
std::string nextProductVersion(const std::string& version);

// A component's GUID, the same for the same upgrade id and path (any case)
// in every version, so that an upgrade replaces the file rather than
// installing a second copy of it.
std::string componentGuid(const std::string& upgradeId, const std::string& key);
