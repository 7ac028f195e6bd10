#include "tools/tailpack/files/tree_size.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

void measureFolder(const fs::path& folder, std::vector<fs::path>& ancestors, TreeSize* total) {
    std::error_code code;
    fs::directory_iterator entry(folder, code);
    for (; !code && entry != fs::directory_iterator(); entry.increment(code)) {
        std::error_code status;
        const fs::file_status info = fs::status(entry->path(), status);
        if (status) continue;
        if (fs::is_regular_file(info)) {
            const uintmax_t size = fs::file_size(entry->path(), status);
            if (!status) {
                total->bytes += size;
                ++total->files;
            }
        } else if (fs::is_directory(info)) {
            const fs::path real = fs::canonical(entry->path(), status);
            bool loop = static_cast<bool>(status);
            for (const fs::path& ancestor : ancestors) loop = loop || ancestor == real;
            if (loop) continue;
            ancestors.push_back(real);
            measureFolder(entry->path(), ancestors, total);
            ancestors.pop_back();
        }
    }
}

}  // namespace

TreeSize measureTree(const fs::path& root) {
    std::error_code code;
    std::vector<fs::path> ancestors{fs::canonical(root, code)};
    TreeSize total;
    measureFolder(root, ancestors, &total);
    return total;
}

uint64_t treeSize(const fs::path& root) { return measureTree(root).bytes; }

std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}
