// The zip reader and the inflater on arbitrary bytes, which a jar given to
// `tailpack bundle` may hold: every refusal gives its reason, an entry read
// has the size its directory gives, and the inflater's limit holds exactly
// (a stream that decodes to N bytes decodes under a limit of N and is refused
// under N - 1). A manifest read gives a main class on one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/zip/inflate.h"
#include "formats/zip/zip_entries.h"
#include "tests/support/fuzz_support.h"
#include "tools/tailpack/bundle/main_class.h"

namespace {

// Entries read per input: enough for every seed's, few enough for a quick run.
constexpr size_t kEntriesRead = 16;

// The bytes as a raw deflate stream, under a limit of their own length's
// square or 1 MiB.
void checkInflateLimit(const uint8_t* data, size_t size) {
    std::vector<unsigned char> out;
    std::string error;
    const size_t limit = std::min<size_t>(size * size + 64, 1 << 20);
    if (!inflateBytes(data, size, limit, &out, &error)) {
        fuzzCheck(!error.empty(), "a refused stream without a reason");
        return;
    }
    fuzzCheck(out.size() <= limit, "inflated past the limit");
    std::vector<unsigned char> again;
    fuzzCheck(inflateBytes(data, size, out.size(), &again, &error), "refused under its own size", error);
    fuzzCheck(again == out, "decoded differently under another limit");
    if (!out.empty()) {
        fuzzCheck(!inflateBytes(data, size, out.size() - 1, &again, &error), "decoded past a limit one short");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkInflateLimit(data, size);
    const std::vector<unsigned char> archive(data, data + size);
    std::vector<ZipEntry> entries;
    std::string error;
    if (!readZipEntries(archive, &entries, &error)) {
        fuzzCheck(!error.empty(), "a refused archive without a reason");
        return 0;
    }
    for (size_t i = 0; i < entries.size() && i < kEntriesRead; ++i) {
        const ZipEntry& entry = entries[i];
        std::vector<unsigned char> bytes;
        if (!readZipEntry(archive, entry, &bytes, &error)) {
            fuzzCheck(!error.empty(), "a refused entry without a reason", entry.name);
            continue;
        }
        const uint64_t expected = entry.method == 0 ? entry.compressedSize : entry.size;
        fuzzCheck(bytes.size() == expected, "an entry of another size than its directory's", entry.name);
        if (entry.name == "META-INF/MANIFEST.MF") {
            const std::string mainClass = manifestMainClass(std::string(bytes.begin(), bytes.end()));
            fuzzCheck(mainClass.find_first_of("\r\n") == std::string::npos, "a main class over two lines", mainClass);
        }
    }
    return 0;
}
