#include "tools/tailpack/deb/deb_package.h"

#include <cstdio>
#include <vector>

namespace {

std::string longDescription(const DebPlan& plan) {
    std::string out;
    const std::vector<std::string> paragraphs = packageParagraphs(plan.description);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += " .\n";
        const std::string lines = packageWrapped(paragraphs[i], 78, " ");
        // " ." followed by more is reserved; two blanks make it a line shown as it is.
        for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
            if (lines.compare(at, 2, " .") == 0) out += " ";
            out += lines.substr(at, lines.find('\n', at) + 1 - at);
        }
    }
    return out;
}

}  // namespace

std::string debOverridesPath(const DebPlan& plan) { return "usr/share/lintian/overrides/" + plan.package; }

std::string debControlText(const DebPlan& plan) {
    std::string text = "Package: " + plan.package + "\nVersion: " + plan.version +
                       "\nArchitecture: " + plan.architecture + "\nMaintainer: " + plan.maintainer +
                       "\nInstalled-Size: " + std::to_string(plan.installedKibibytes) + "\n";
    if (!plan.depends.empty()) text += "Depends: " + plan.depends + "\n";
    text += "Section: " + plan.section + "\nPriority: optional\n";
    if (!plan.homepage.empty()) text += "Homepage: " + plan.homepage + "\n";
    return text + "Description: " + plan.summary + "\n" + longDescription(plan);
}

std::string debCommandText(const DebPlan& plan) {
    return "#!/bin/sh\n"
           "# Starts " +
           plan.appName + " from /" + packageInstallFolder(plan) + "; arguments go on to the application.\n" +
           "exec /" + packageInstallFolder(plan) + "/" + plan.startScript + " \"$@\"\n";
}

std::string debChangelogText(const DebPlan& plan, const std::string& date) {
    return plan.package + " (" + plan.version + ") unstable; urgency=medium\n\n  * " + plan.appName + " " +
           plan.version + ", packaged with its Java runtime.\n\n -- " + plan.maintainer + "  " + date + "\n";
}

std::string debChangelogName(const DebPlan& plan) {
    return plan.version.find('-') == std::string::npos ? "changelog.gz" : "changelog.Debian.gz";
}

std::string debLintianOverridesText(const DebPlan& plan) {
    const std::string folder = packageInstallFolder(plan);
    return "# The application is add-on software with its own Java runtime: it lives in its own\n"
           "# folder under /opt, as the file system hierarchy has it, and not in /usr.\n" +
           plan.package + ": dir-or-file-in-opt [" + folder +
           "/*]\n"
           "# The launcher carries its settings after its ELF image, which strip would cut off, and\n"
           "# the runtime's libraries are shipped as their vendor built them.\n" +
           plan.package + ": unstripped-binary-or-object [" + folder + "/*]\n";
}

std::string debChangelogDate(int64_t secondsSinceEpoch) {
    const PackageDate date = packageDateOf(secondsSinceEpoch);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", date.weekday, date.day, date.monthName,
                  date.year, date.hour, date.minute, date.second);
    return text;
}
