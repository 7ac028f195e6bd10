// What a Linux package of a distribution (a Debian package, an RPM) says of
// the application whichever packager packs it: its names and version, who
// packs it, its texts, its menu entry with its file types, and the paths it
// installs. Pure: the deb and rpm rooms add their own fields and files.
//
// Either package installs the distribution as /opt/PACKAGE, the command
// /usr/bin/PACKAGE and, unless it is a command-line tool's without one, the
// menu entry /usr/share/applications/PACKAGE.desktop and the icon
// /usr/share/icons/hicolor/WxH/apps/PACKAGE.png.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file type the application opens, as the menu entry and the MIME
// database know it.
struct PackageAssociation {
    std::string extension;    // without the dot, as given
    std::string description;  // the type's name
};

struct PackageIdentity {
    std::string package;        // the package name; also the command's and the folder's name
    std::string appName;        // the menu entry's name
    std::string version;        // [EPOCH:]UPSTREAM[-REVISION]
    std::string maintainer;     // "Name <address>"
    std::string summary;        // the description's first line
    std::string description;    // the extended description: paragraphs separated by empty lines
    std::string homepage;       // may be empty
    std::string categories;     // the menu entry's categories, each ending in ";"
    std::string copyright;      // "2026 Demo Works"
    std::string license;        // the license's text; may be empty
    std::string startScript;    // the distribution's start script, under its folder
    std::string runtimeFolder;  // the runtime's folder under the distribution's, for the copyright text
    std::string windowClass;    // the application's windows' WM_CLASS, for the menu entry's StartupWMClass
    std::vector<PackageAssociation> associations;  // the file types the menu entry opens
    unsigned iconWidth = 0;                        // the PNG's size
    unsigned iconHeight = 0;
    bool menuEntry = true;  // a .desktop file and its icon; a command-line tool has only its command
    bool terminal = false;  // the menu entry runs the command in a terminal
};

// The package name an application's name makes: lower case, each run of
// characters a package name cannot hold made one "-", without dashes at
// either end; empty when nothing is left.
std::string packageNameFor(const std::string& appName);

// The class AWT gives a Java application's windows (WM_CLASS): the main
// class's name with dots as dashes ("com.example.Main" is
// "com-example-Main"), by which a dock matches a window to its menu entry.
std::string packageWindowClassFor(const std::string& mainClass);

// The names Debian and rpm give an ELF program's processor; empty for one
// this knows nothing of.
struct PackageArchitecture {
    std::string debian;  // "amd64"
    std::string rpm;     // "x86_64"
};
PackageArchitecture packageArchitectureFor(uint16_t elfMachine, bool is64);

// The package name: at least two characters of a-z, 0-9, "+", "-" and ".",
// the first a letter or digit (what both dpkg and rpm take). False with the
// reason.
bool checkPackageName(const std::string& name, std::string* error);

// A version of the form [EPOCH:]UPSTREAM[-REVISION], UPSTREAM beginning with
// a digit, as Debian writes it and as rpm's Epoch, Version and Release hold
// it. False with the reason.
bool checkPackageVersion(const std::string& version, std::string* error);

// "Name <address>", with a name and an address that holds "@". False with
// the reason.
bool checkPackageMaintainer(const std::string& maintainer, std::string* error);

// A value for a one-line field: not empty, no control character. False with
// the reason, which names the field.
bool checkPackageLine(const std::string& field, const std::string& value, std::string* error);

// A text of several lines (the description): line breaks and tabs, but no
// other control character (a carriage return would start a new field for
// some readers, an escape would steer the terminal that shows it); false
// with a reason naming the character.
bool checkPackageText(const std::string& field, const std::string& value, std::string* error);

// The file associations: each extension once (whatever its case), of 1 to
// 32 letters, digits, "-" or "_", and a description for a one-line field.
// False with the reason.
bool checkPackageAssociations(const std::vector<PackageAssociation>& associations, std::string* error);

// The MIME type the package gives an extension: application/x-PACKAGE-EXT,
// in lower case.
std::string packageMimeType(const PackageIdentity& identity, const PackageAssociation& association);

// The package's MIME types for the shared MIME database, each with its
// description and its glob (matched without regard to case); empty without
// associations.
std::string packageMimeInfoText(const PackageIdentity& identity);

// Paths inside the package, without the leading "/".
std::string packageInstallFolder(const PackageIdentity& identity);  // opt/PACKAGE
std::string packageCommandPath(const PackageIdentity& identity);    // usr/bin/PACKAGE
std::string packageDesktopPath(const PackageIdentity& identity);    // usr/share/applications/PACKAGE.desktop
std::string packageIconPath(const PackageIdentity& identity);       // usr/share/icons/hicolor/WxH/apps/PACKAGE.png
std::string packageMimePath(const PackageIdentity& identity);       // usr/share/mime/packages/PACKAGE.xml
std::string packageManPagePath(const PackageIdentity& identity);    // usr/share/man/man1/PACKAGE.1.gz
std::string packageDocFolder(const PackageIdentity& identity);      // usr/share/doc/PACKAGE

// The menu entry, in the freedesktop.org desktop entry format.
std::string packageDesktopEntryText(const PackageIdentity& identity);

// The manual page of the command, before compression.
std::string packageManPageText(const PackageIdentity& identity);

// The description's paragraphs: runs of lines between empty ones.
std::vector<std::string> packageParagraphs(const std::string& text);

// The paragraph's words in lines of at most `width` characters (a longer
// word stands alone), each line after `indent`.
std::string packageWrapped(const std::string& paragraph, size_t width, const std::string& indent);

// The copyright text: the notice, where the runtime's own terms lie, the
// license.
std::string packageCopyrightText(const PackageIdentity& identity);

// A date in UTC, for the changelogs.
struct PackageDate {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    const char* weekday = "Thu";  // "Mon".."Sun"
    const char* monthName = "Jan";
};
PackageDate packageDateOf(int64_t secondsSinceEpoch);
