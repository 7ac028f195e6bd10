// What the main section of a jar's manifest asks of the java command, as the
// bundle turns it into its own start file: the Class-Path jars copied into
// the distribution, the module options (Add-Opens, Add-Exports,
// Enable-Native-Access) as the JVM options `java -jar` applies, and the
// attributes only `java -jar` itself can honour named so the publisher knows.
#pragma once

#include <string>
#include <vector>

// The value of the attribute `name` (letters compared without case) in the
// manifest's main section, continuation lines joined and the blanks around
// it dropped; empty when it has none.
std::string manifestAttribute(const std::string& manifest, const char* name);

// The JVM options `java -jar` applies for the manifest's Add-Opens,
// Add-Exports and Enable-Native-Access, in one-word form (the VM's own); false
// with a reason for a value java refuses too (a package without a module, an
// Enable-Native-Access other than ALL-UNNAMED).
bool manifestJvmOptions(const std::string& manifest, std::vector<std::string>* options, std::string* error);

// The attributes of the manifest that the java command's -jar honours and a
// launcher that starts the VM itself cannot (Launcher-Agent-Class,
// SplashScreen-Image): their names, in that order.
std::vector<std::string> manifestAttributesNotHonoured(const std::string& manifest);

// One entry of a Class-Path attribute: a relative URL, resolved against the
// jar's own folder, or an absolute path (a file: URL or a path from the root).
struct ClassPathEntry {
    std::string text;  // as the manifest writes it
    std::string path;  // percent escapes decoded, "/" between components
    bool absolute = false;
};

// The entries of a Class-Path value, split at blanks; false with a reason
// for an entry java would pass over without a word (another URL scheme, a
// broken percent escape).
bool parseClassPath(const std::string& value, std::vector<ClassPathEntry>* entries, std::string* error);

// Where a relative entry of the jar at `jarPlace` (under the application
// folder, "/" between components) lands in the application folder, so that
// the JVM, resolving it against the copied jar, finds the copy: the place
// normalized; false when it would lie outside the application folder.
bool classPathPlace(const std::string& jarPlace, const std::string& entryPath, std::string* place);
