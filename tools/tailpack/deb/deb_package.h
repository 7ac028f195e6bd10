// The texts of a Debian package for a Linux distribution of `tailpack
// bundle`: its control file, menu entry, command, manual page, changelog,
// copyright file and lintian overrides, and the checks of the names and
// values that go into them. Pure: the `deb` command writes and packs them.
//
// The package installs the distribution as /opt/PACKAGE, the command
// /usr/bin/PACKAGE and, unless it is a command-line tool's without one, the
// menu entry /usr/share/applications/PACKAGE.desktop and the icon
// /usr/share/icons/hicolor/WxH/apps/PACKAGE.png.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file type the application opens, as the menu entry and the MIME
// database know it.
struct DebAssociation {
    std::string extension;    // without the dot, as given
    std::string description;  // the type's name
};

struct DebPlan {
    std::string package;       // the Debian package name; also the command's and the folder's name
    std::string appName;       // the menu entry's name
    std::string version;       // a Debian version
    std::string architecture;  // "amd64" and the like
    std::string maintainer;    // "Name <address>"
    std::string summary;       // the description's first line
    std::string description;   // the extended description: paragraphs separated by empty lines
    std::string section = "misc";
    std::string homepage;       // may be empty
    std::string depends;        // the Depends field, such as "libc6 (>= 2.34), zlib1g"
    std::string categories;     // the menu entry's categories, each ending in ";"
    std::string copyright;      // "2026 Demo Works"
    std::string license;        // the license's text; may be empty
    std::string startScript;    // the distribution's start script, under its folder
    std::string runtimeFolder;  // the runtime's folder under the distribution's, for the copyright file
    std::string windowClass;    // the application's windows' WM_CLASS, for the menu entry's StartupWMClass
    std::vector<DebAssociation> associations;  // the file types the menu entry opens
    uint64_t installedKibibytes = 0;
    unsigned iconWidth = 0;  // the PNG's size
    unsigned iconHeight = 0;
    bool menuEntry = true;  // a .desktop file and its icon; a command-line tool has only its command
    bool terminal = false;  // the menu entry runs the command in a terminal
};

// The package name an application's name makes: lower case, each run of
// characters a package name cannot hold made one "-", without dashes at
// either end; empty when nothing is left.
std::string debPackageNameFor(const std::string& appName);

// The class AWT gives a Java application's windows (WM_CLASS): the main
// class's name with dots as dashes ("com.example.Main" is
// "com-example-Main"), by which a dock matches a window to its menu entry.
std::string debWindowClassFor(const std::string& mainClass);

// The package name: at least two characters of a-z, 0-9, "+", "-" and ".",
// the first a letter or digit. False with the reason.
bool checkDebPackageName(const std::string& name, std::string* error);

// A Debian version: [EPOCH:]UPSTREAM[-REVISION], UPSTREAM beginning with a
// digit. False with the reason.
bool checkDebVersion(const std::string& version, std::string* error);

// "Name <address>", with a name and an address that holds "@". False with
// the reason.
bool checkDebMaintainer(const std::string& maintainer, std::string* error);

// A value for a one-line field: not empty, no control character. False with
// the reason, which names the field.
bool checkDebLine(const std::string& field, const std::string& value, std::string* error);

// A text of several lines (the description): line breaks and tabs, but no
// other control character (a carriage return would start a new field for
// some readers, an escape would steer the terminal that shows it); false
// with a reason naming the character.
bool checkDebText(const std::string& field, const std::string& value, std::string* error);

// The file associations: each extension once (whatever its case), of 1 to
// 32 letters, digits, "-" or "_", and a description for a one-line field.
// False with the reason.
bool checkDebAssociations(const std::vector<DebAssociation>& associations, std::string* error);

// The MIME type the package gives an extension: application/x-PACKAGE-EXT,
// in lower case.
std::string debMimeType(const DebPlan& plan, const DebAssociation& association);

// The package's MIME types for the shared MIME database, each with its
// description and its glob (matched without regard to case); empty without
// associations.
std::string debMimeInfoText(const DebPlan& plan);

// The Debian architecture of an ELF program's machine, or empty for one this
// knows nothing of.
std::string debArchitectureFor(uint16_t elfMachine, bool is64);

// Paths inside the package, without the leading "/".
std::string debInstallFolder(const DebPlan& plan);  // opt/PACKAGE
std::string debCommandPath(const DebPlan& plan);    // usr/bin/PACKAGE
std::string debDesktopPath(const DebPlan& plan);    // usr/share/applications/PACKAGE.desktop
std::string debIconPath(const DebPlan& plan);       // usr/share/icons/hicolor/WxH/apps/PACKAGE.png
std::string debMimePath(const DebPlan& plan);       // usr/share/mime/packages/PACKAGE.xml
std::string debManPagePath(const DebPlan& plan);    // usr/share/man/man1/PACKAGE.1.gz
std::string debDocFolder(const DebPlan& plan);      // usr/share/doc/PACKAGE
std::string debOverridesPath(const DebPlan& plan);  // usr/share/lintian/overrides/PACKAGE

// DEBIAN/control.
std::string debControlText(const DebPlan& plan);

// The menu entry, in the freedesktop.org desktop entry format.
std::string debDesktopEntryText(const DebPlan& plan);

// /usr/bin/PACKAGE: a script that runs the distribution's start script by its
// path under /opt. Not a link: the launcher takes the JVM options, the class
// path and the main class from its command line, which the start script
// gives it, and the start script finds the launcher and the jars from the
// path it was started by, which for a link would be /usr/bin.
std::string debCommandText(const DebPlan& plan);

// The manual page of the command, before compression.
std::string debManPageText(const DebPlan& plan);

// changelog, before compression, with one entry of the date given as RFC
// 5322 requires ("Fri, 18 Dec 2026 21:00:00 +0000").
std::string debChangelogText(const DebPlan& plan, const std::string& date);

// The changelog's name: changelog.gz for a native version (no revision),
// changelog.Debian.gz otherwise.
std::string debChangelogName(const DebPlan& plan);

// usr/share/doc/PACKAGE/copyright.
std::string debCopyrightText(const DebPlan& plan);

// The lintian overrides that a package of a bundled application needs, each
// with its reason.
std::string debLintianOverridesText(const DebPlan& plan);

// "Fri, 18 Dec 2026 21:00:00 +0000" for seconds since 1970 (UTC).
std::string debChangelogDate(int64_t secondsSinceEpoch);
