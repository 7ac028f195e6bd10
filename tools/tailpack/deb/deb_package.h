// The texts of a Debian package for a Linux distribution of `tailpack
// bundle` beyond those every Linux package has (desktop/package_identity.h):
// its control file, command, changelog and lintian overrides. Pure: the
// `deb` command writes and packs them.
#pragma once

#include <cstdint>
#include <string>

#include "tools/tailpack/desktop/package_identity.h"

struct DebPlan : PackageIdentity {
    std::string architecture;  // "amd64" and the like
    std::string section = "misc";
    std::string depends;  // the Depends field, such as "libc6 (>= 2.34), zlib1g"
    uint64_t installedKibibytes = 0;
};

// usr/share/lintian/overrides/PACKAGE, without the leading "/".
std::string debOverridesPath(const DebPlan& plan);

// DEBIAN/control.
std::string debControlText(const DebPlan& plan);

// /usr/bin/PACKAGE: a script that runs the distribution's start script by its
// path under /opt.
std::string debCommandText(const DebPlan& plan);

// changelog, before compression, with one entry of the date given as RFC
// 5322 requires ("Fri, 18 Dec 2026 21:00:00 +0000").
std::string debChangelogText(const DebPlan& plan, const std::string& date);

// The changelog's name: changelog.gz for a native version (no revision),
// changelog.Debian.gz otherwise.
std::string debChangelogName(const DebPlan& plan);

// The lintian overrides that a package of a bundled application needs, each
// with its reason.
std::string debLintianOverridesText(const DebPlan& plan);

// "Fri, 18 Dec 2026 21:00:00 +0000" for seconds since 1970 (UTC).
std::string debChangelogDate(int64_t secondsSinceEpoch);
