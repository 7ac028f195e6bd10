// The identity the Linux packages' unit tests start from: a name with a
// leading blank and a backslash, a summary and paragraphs with dashes and a
// line that begins with a dot.
#pragma once

#include <string>

#include "tools/tailpack/desktop/package_identity.h"

inline PackageIdentity sampleIdentity() {
    PackageIdentity identity;
    identity.package = "hello";
    identity.appName = " Hello \\ Demo";
    identity.version = "1.0";
    identity.maintainer = "Demo Works <packages@demo.example>";
    identity.summary = "greets - whoever";
    identity.description = std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c') +
                           "\n\n.dotted line\n\n\n-second \\ paragraph\n";
    identity.categories = "Utility;";
    identity.startScript = "start.sh";
    identity.iconWidth = identity.iconHeight = 64;
    return identity;
}
