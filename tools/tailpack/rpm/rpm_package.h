// The recipe rpmbuild reads (its build file) for an RPM of a Linux
// distribution of `tailpack bundle`, which rpmbuild packs from a tree already
// laid out (desktop/package_tree.h):
// its tags, description, file list and changelog, with the macros that keep
// rpmbuild from stripping the launcher (whose tail would go) and from taking
// the bundled runtime's libraries for the system's. Pure: the `rpm` command
// lays out the tree and runs rpmbuild.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tailpack/desktop/package_identity.h"

struct RpmPlan : PackageIdentity {
    std::string epoch;                       // the version's epoch; empty for none
    std::string rpmVersion;                  // the version's upstream part
    std::string release;                     // the version's revision, else "1"
    std::string architecture;                // "x86_64" and the like
    std::string licenseTag = "Proprietary";  // the License tag
    std::vector<std::string>
    requires;                                   // beyond the libraries', as "fontconfig >= 2.13"
    std::vector<std::string> bundledLibraries;  // the file names of the distribution's shared libraries
    std::string tree;                           // the folder the package's files are copied from
    int64_t date = 0;                           // the changelog's, in seconds since 1970
};

// Splits a version of the shared form ([EPOCH:]UPSTREAM[-REVISION], checked
// before) into the plan's epoch, version and release; refuses an upstream
// part with a "-", which rpm's Version cannot hold. False with the reason.
bool splitRpmVersion(const std::string& version, RpmPlan* plan, std::string* error);

// Whether the version can be an RPM's (splitRpmVersion's refusal).
bool checkRpmVersion(const std::string& version, std::string* error);

// Whether rpmbuild can build in a folder beside OUT, whose absolute path
// this is: letters, digits and "/._-+,@:=~" only. rpm writes the build root
// into shell commands of its own unquoted (a blank would make its %clean
// remove another folder) and expands the macros in the recipe's path. False
// with the reason.
bool checkRpmBuildPath(const std::string& path, std::string* error);

// An architecture rpm names: letters, digits and "_". False with the reason.
bool checkRpmArchitecture(const std::string& architecture, std::string* error);

// The description as the recipe holds it: the paragraphs wrapped, no line
// beginning with "%" (rpm would take one for a section) or "#" (a comment
// it drops): a "%" line begins with a blank, a "#" word is kept on the line
// before it. False when a paragraph begins with "#".
bool rpmDescriptionText(const std::string& description, std::string* text, std::string* error);

// A value with every "%" doubled, so that rpm shows it as it is instead of
// expanding a macro.
std::string rpmLiteral(const std::string& value);

// A regular expression matching the text as it is; as a macro's body holds
// it (backslashes and "%" doubled).
std::string regexLiteral(const std::string& text);
std::string rpmRegexLiteral(const std::string& text);

// usr/share/licenses/PACKAGE/copyright, without the leading "/".
std::string rpmLicensePath(const RpmPlan& plan);

// The recipe rpmbuild reads.
std::string rpmRecipeText(const RpmPlan& plan, const std::string& description);

// The file name rpmbuild gives the package: NAME-VERSION-RELEASE.ARCH.rpm.
std::string rpmFileName(const RpmPlan& plan);

// The rpmlint filters that a package of a bundled application needs, each
// with its reason, for rpmlint --ignore-unused-rpmlintrc -r (a runtime
// need not show every trait they cover).
std::string rpmLintFiltersText(const RpmPlan& plan);
