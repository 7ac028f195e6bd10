#include "tools/tailpack/rpm/rpm_package.h"

#include <algorithm>
#include <cstdio>

#include "formats/failure.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/program_run.h"

namespace {

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The distinct names the bundled libraries go by before ".so": libjvm.so and libjvm.so.1 are one.
std::vector<std::string> libraryStems(const std::vector<std::string>& libraries) {
    std::vector<std::string> stems;
    for (const std::string& library : libraries) {
        const std::string stem = library.substr(0, library.find(".so"));
        if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(stem);
    }
    std::sort(stems.begin(), stems.end());
    return stems;
}

std::string fullVersion(const RpmPlan& plan) {
    return (plan.epoch.empty() ? "" : plan.epoch + ":") + plan.rpmVersion + "-" + plan.release;
}

}  // namespace

bool splitRpmVersion(const std::string& version, RpmPlan* plan, std::string* error) {
    std::string rest = version;
    std::string epoch;
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        epoch = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    }
    std::string release = "1";
    const size_t dash = rest.rfind('-');
    if (dash != std::string::npos) {
        release = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
    }
    if (rest.find('-') != std::string::npos) {
        return fail(error, "the version \"" + version + "\" holds a \"-\" in \"" + rest +
                               "\", before its revision, which an RPM's Version cannot hold; give --app-version "
                               "without it");
    }
    if (plan != nullptr) {
        plan->epoch = epoch;
        plan->rpmVersion = rest;
        plan->release = release;
    }
    return true;
}

bool checkRpmVersion(const std::string& version, std::string* error) {
    return splitRpmVersion(version, nullptr, error);
}

bool checkRpmBuildPath(const std::string& path, std::string* error) {
    const std::string safe = "/._-+,@:=~";
    for (char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || isAlnum(c) || safe.find(c) != std::string::npos) continue;
        const bool control = byte < 0x20 || byte == 0x7F;
        // A control character is not shown: it would break the line.
        return fail(error, "OUT's path " + (control ? std::string() : path + " ") + "holds " +
                               (control ? std::string("a control character") : "\"" + std::string(1, c) + "\"") +
                               ", which rpmbuild cannot build beside (it writes the build folder's path into shell "
                               "commands unquoted and expands macros in it); write OUT in a folder whose path holds "
                               "only letters, digits and " +
                               safe);
    }
    return true;
}

bool checkRpmArchitecture(const std::string& architecture, std::string* error) {
    bool valid = !architecture.empty();
    for (char c : architecture) valid = valid && (isAlnum(c) || c == '_');
    return valid || fail(error, "the architecture \"" + architecture + "\" is not an RPM architecture");
}

bool rpmDescriptionText(const std::string& description, std::string* text, std::string* error) {
    std::string out;
    for (const std::string& paragraph : packageParagraphs(description)) {
        const std::string lines = packageWrapped(paragraph, 78, "");
        if (lines[0] == '#') {
            return fail(error, "a paragraph of the description begins with \"#\", which rpm would drop as a comment");
        }
        if (!out.empty()) out += "\n";
        for (size_t at = 0; at < lines.size();) {
            const size_t end = lines.find('\n', at);
            const std::string line = lines.substr(at, end - at);
            at = end + 1;
            if (line[0] == '#') {
                out.back() = ' ';  // onto the line before, in place of its line break
                out += rpmLiteral(line) + "\n";
            } else {
                out += (line[0] == '%' ? " " : "") + rpmLiteral(line) + "\n";
            }
        }
    }
    *text = out;
    return true;
}

std::string rpmLiteral(const std::string& value) { return withDoubled(value, '%'); }

std::string regexLiteral(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!isAlnum(c) && c != '_' && c != '-' && c != '/' && c != '%') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string rpmRegexLiteral(const std::string& text) {
    // A backslash in a macro's body stands for itself only doubled.
    std::string out;
    for (char c : regexLiteral(text)) {
        if (c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return rpmLiteral(out);
}

std::string rpmLicensePath(const RpmPlan& plan) { return "usr/share/licenses/" + plan.package + "/copyright"; }

std::string rpmRecipeText(const RpmPlan& plan, const std::string& description) {
    const std::string folder = "/" + packageInstallFolder(plan);
    // The launcher's settings follow its ELF image, which strip would cut off, and a debug package
    // or build-id links would take its image apart: rpmbuild packs the files as they are.
    std::string text = "# Made by tailpack rpm: the application and the Java runtime it runs on, in " + folder +
                       ".\n"
                       "%global __os_install_post %{nil}\n"
                       "%global __brp_strip %{nil}\n"
                       "%global debug_package %{nil}\n"
                       "%global _build_id_links none\n"
                       "# With SOURCE_DATE_EPOCH (the changelog's date then) the package is reproducible, as the\n"
                       "# Debian package is: the build's time and the files' are at most that date, no host named.\n"
                       "%global use_source_date_epoch_as_buildtime 1\n"
                       "%global clamp_mtime_to_source_date_epoch 1\n"
                       "%if \"%{getenv:SOURCE_DATE_EPOCH}\" != \"\"\n"
                       "%global _buildhost reproducible\n"
                       "%endif\n"
                       "# The bundled runtime's libraries are the application's own: not offered to the system, and\n"
                       "# not asked of it.\n"
                       "%global __provides_exclude_from ^" +
                       rpmRegexLiteral(folder) + "/\n";
    const std::vector<std::string> stems = libraryStems(plan.bundledLibraries);
    if (!stems.empty()) {
        std::string alternatives;
        for (const std::string& stem : stems) alternatives += (alternatives.empty() ? "" : "|") + rpmRegexLiteral(stem);
        text += "%global __requires_exclude ^(" + alternatives + ")\\\\.so\n";
    }
    text += "\nName: " + plan.package + "\n";
    if (!plan.epoch.empty()) text += "Epoch: " + plan.epoch + "\n";
    text += "Version: " + rpmLiteral(plan.rpmVersion) + "\nRelease: " + rpmLiteral(plan.release) +
            "\nSummary: " + rpmLiteral(plan.summary) + "\nLicense: " + rpmLiteral(plan.licenseTag) +
            "\nGroup: Applications/Productivity\n";
    if (!plan.homepage.empty()) text += "URL: " + rpmLiteral(plan.homepage) + "\n";
    text += "Packager: " + rpmLiteral(plan.maintainer) + "\n";
    for (const std::string& required : plan.requires) text += "Requires: " + rpmLiteral(required) + "\n";
    text += "\n%description\n" + description + "\n%install\ncp -pR " + rpmLiteral(shellQuoted(plan.tree + "/.")) +
            " %{buildroot}/\n\n%files\n%defattr(-,root,root,-)\n" + folder + "\n/" + packageCommandPath(plan) + "\n";
    if (plan.menuEntry) {
        text += "/" + packageDesktopPath(plan) + "\n/" + packageIconPath(plan) + "\n";
        if (!plan.associations.empty()) text += "/" + packageMimePath(plan) + "\n";
    }
    const PackageDate date = packageDateOf(plan.date);
    char day[32];
    std::snprintf(day, sizeof day, "%s %s %02d %04d", date.weekday, date.monthName, date.day, date.year);
    // The license's folder is the package's own, and goes with it.
    const std::string licenseFolder = "/" + rpmLicensePath(plan).substr(0, rpmLicensePath(plan).rfind('/'));
    return text + "/" + packageManPagePath(plan) + "\n%dir " + licenseFolder + "\n%license /" + rpmLicensePath(plan) +
           "\n\n%changelog\n* " + day + " " + rpmLiteral(plan.maintainer) + " - " + rpmLiteral(fullVersion(plan)) +
           "\n- " + rpmLiteral(plan.appName + " " + plan.version) + ", packaged with its Java runtime.\n";
}

std::string rpmFileName(const RpmPlan& plan) {
    return plan.package + "-" + plan.rpmVersion + "-" + plan.release + "." + plan.architecture + ".rpm";
}

std::string rpmLintFiltersText(const RpmPlan& plan) {
    const std::string folder = regexLiteral("/" + packageInstallFolder(plan));
    const std::string under = folder + "/";
    return "# rpmlint filters for " + plan.package +
           ", a bundled Java application, for\n"
           "# rpmlint --ignore-unused-rpmlintrc -r THIS OUT.rpm: which of them a package needs depends\n"
           "# on its runtime's build and its name (a linked runtime's few repeated files waste too little\n"
           "# to count; most names end in no language's code).\n"
           "# The application is add-on software with its own Java runtime: it lives in its own\n"
           "# folder under /opt, as the file system hierarchy has it, and not in /usr.\n"
           "addFilter(r\"dir-or-file-in-opt " +
           folder +
           "(/|$)\")\n"
           "# The runtime's libraries are the runtime's own, loaded from its folder, as their vendor\n"
           "# built them: found by $ORIGIN, named without a version, without a SysV hash section.\n"
           "addFilter(r\"binary-or-shlib-defines-rpath " +
           under +
           "\")\n"
           "addFilter(r\"invalid-soname " +
           under +
           "\")\n"
           "addFilter(r\"missing-hash-section " +
           under +
           "\")\n"
           "# Those libraries lie in a lib folder, and rpmlint takes a package with one for a library's,\n"
           "# which would keep its files in folders named with its version; it is an application's.\n"
           "addFilter(r\"" +
           regexLiteral(plan.package) +
           "\\.[^:]*: E: non-versioned-file-in-library-package /\")\n"
           "# A full runtime's files repeat one another as its vendor ships them (each module's legal\n"
           "# notices, the policy files); they stay files of their own, as the runtime has them.\n"
           "addFilter(r\"" +
           regexLiteral(plan.package) +
           "\\.[^:]*: E: files-duplicated-waste \")\n"
           "# rpmlint takes a package whose name ends in a language's code (its list holds thousands:\n"
           "# -de, -app, -gui, -pro) for a language pack, which requires locales-CODE; it is an application.\n"
           "addFilter(r\"" +
           regexLiteral(plan.package) +
           "\\.[^:]*: E: no-dependency-on locales-\")\n"
           "# The package is signed, if at all, by its publisher with their own key (rpmsign\n"
           "# --addsign) once tailpack has made it.\n"
           "addFilter(r\"no-signature\")\n";
}
