#include "tools/tailpack/bundle/jar_contents.h"

#include <system_error>

#include "formats/failure.h"
#include "formats/zip/zip_entries.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/windows_names.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kManifestName[] = "META-INF/MANIFEST.MF";

bool readJar(const fs::path& jar, JarContents* contents, std::string* error) {
    std::vector<unsigned char> archive;
    std::vector<ZipEntry> entries;
    std::string reason;
    if (!readFileBytes(jar, &archive, error)) return false;
    if (!readZipEntries(archive, &entries, &reason)) {
        return fail(error, "cannot read the jar " + jar.string() + ": " + reason);
    }
    contents->path = jar;
    // The manifest java reads: the last entry of the exact name (a name may
    // stand for two entries), else the first of the name in another case; and
    // the last module descriptor.
    const ZipEntry* manifest = nullptr;
    const ZipEntry* descriptor = nullptr;
    for (const ZipEntry& entry : entries) {
        contents->entryNames.push_back(entry.name);
        if (entry.name == kManifestName || (manifest == nullptr && lowerCase(entry.name) == lowerCase(kManifestName))) {
            manifest = &entry;
        }
        if (entry.name == kModuleDescriptorName) descriptor = &entry;
    }
    if (descriptor != nullptr) {
        contents->modular = true;
        if (!readZipEntry(archive, *descriptor, &contents->descriptor, &contents->descriptorProblem)) {
            contents->descriptor.clear();
        }
    }
    if (manifest != nullptr) {
        std::vector<unsigned char> text;
        if (!readZipEntry(archive, *manifest, &text, &reason)) {
            return fail(error, "cannot read the manifest of " + jar.string() + ": " + reason);
        }
        contents->manifest.assign(text.begin(), text.end());
    }
    return true;
}

}  // namespace

bool jarContents(JarShelf* shelf, const fs::path& jar, const JarContents** contents, std::string* error) {
    std::error_code code;
    fs::path real = fs::canonical(jar, code);
    if (code) real = fs::absolute(jar, code).lexically_normal();
    const auto kept = shelf->jars.find(real.string());
    if (kept != shelf->jars.end()) {
        *contents = &kept->second;
        return true;
    }
    JarContents read;
    if (!readJar(jar, &read, error)) return false;
    *contents = &shelf->jars.emplace(real.string(), std::move(read)).first->second;
    return true;
}
