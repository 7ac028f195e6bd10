// The tree a Linux package is packed from, as both the Debian package and
// the RPM lay it out: the distribution under /opt/PACKAGE with the
// permissions a system's files have, the menu entry, its icon and MIME
// types, the manual page. Folders are rwxr-xr-x and files rw-r--r-- or, for
// programs, rwxr-xr-x, whatever the umask.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tool_system.h"
#include "tools/tailpack/desktop/package_identity.h"
#include "tools/tailpack/dist/distribution.h"

// Creates the folder and those above it that are missing.
bool makePackageFolder(const std::filesystem::path& path, std::string* error);

// A new file of the text in a folder made as needed.
bool writePackageText(const std::filesystem::path& path, const std::string& text, std::filesystem::perms permissions,
                      std::string* error);

// The text compressed as distributions want their documentation: gzip -9,
// no name or time inside; `scratch` is a path the uncompressed text may take
// for a moment.
bool writePackageCompressed(const std::filesystem::path& path, const std::string& text,
                            const std::filesystem::path& scratch, std::string* error);

// Runs a program to its successful end; false with what it said otherwise.
// `package` is where scripts/setup gets it from.
bool runPackageTool(const std::vector<std::string>& args, const char* package, ProgramResult* result,
                    std::string* error);

// Copies the distribution's listed files into ROOT/opt/PACKAGE: programs
// rwxr-xr-x, other files rw-r--r--; with `librariesArePrograms`, a shared
// library (NAME.so, NAME.so.N) counts as a program, as rpm wants it.
bool copyPackageDistribution(const std::filesystem::path& dist, const DistributionListing& listing,
                             const PackageIdentity& identity, const std::filesystem::path& root,
                             bool librariesArePrograms, std::string* error);

// A distribution's entry the package's lists can hold: dpkg's md5sums and
// file lists and rpm's hold one path a line. False with the reason.
bool checkPackageEntry(const std::string& relative, std::string* error);

// Whether a file begins with the ELF magic: the programs and libraries whose
// needs become the package's dependencies.
bool isElfFile(const std::filesystem::path& path);

// Whether the name is a shared library's: NAME.so or NAME.so.VERSION.
bool isSharedLibraryName(const std::string& name);

// Writes the menu entry, its MIME types and its icon (a PNG) under ROOT, if
// the package has a menu entry, and the command's manual page.
bool writePackageMenuAndManual(const PackageIdentity& identity, const std::vector<unsigned char>& icon,
                               const std::filesystem::path& root, const std::filesystem::path& scratch,
                               std::string* error);
