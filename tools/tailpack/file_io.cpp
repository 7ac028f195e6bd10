#include "tools/tailpack/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "tools/common/failure.h"

namespace fs = std::filesystem;

namespace {

// Closes the stream on every way out of a function. A writer calls close()
// itself, since only the close tells whether the last bytes reached the file.
class OpenFile {
public:
    explicit OpenFile(FILE* file) : file_(file) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (file_ != nullptr) std::fclose(file_);
    }

    FILE* get() const { return file_; }

    bool close() {
        FILE* file = file_;
        file_ = nullptr;
        return std::fclose(file) == 0;
    }

private:
    FILE* file_;
};

std::string systemReason() { return std::strerror(errno); }

}  // namespace

bool readFileBytes(const fs::path& path, std::vector<unsigned char>* bytes, std::string* error) {
    bytes->clear();
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    if (fs::is_directory(status)) return fail(error, path.string() + " is a folder, not a file");
    // A pipe could block the open and a device could read without end.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return fail(error, path.string() + " is not a regular file");
    }
    OpenFile file(std::fopen(path.c_str(), "rb"));
    if (file.get() == nullptr) return fail(error, "cannot open " + path.string() + ": " + systemReason());
    unsigned char block[1 << 16];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, file.get())) > 0) {
        bytes->insert(bytes->end(), block, block + read);
    }
    if (std::ferror(file.get()) != 0) return fail(error, "cannot read " + path.string());
    return true;
}

fs::path temporarySibling(const fs::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    fs::path name = target.filename();
    name += ".tailpack-" + std::to_string(generator() % 1000000000ull) + ".tmp";
    return target.parent_path() / name;
}

bool writeNewFile(const fs::path& path, const std::vector<unsigned char>& bytes, fs::perms permissions,
                  std::string* error) {
    // "x": fail rather than write into a file that exists.
    OpenFile file(std::fopen(path.c_str(), "wbx"));
    if (file.get() == nullptr) return fail(error, "cannot create " + path.string() + ": " + systemReason());
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    written = std::fflush(file.get()) == 0 && written;
    written = file.close() && written;
    std::error_code code;
    if (written) fs::permissions(path, permissions, code);
    if (!written || code) {
        fs::remove(path, code);
        return fail(error, "cannot write " + path.string());
    }
    return true;
}

bool writeFileAtomically(const fs::path& target, const std::vector<unsigned char>& bytes, fs::perms permissions,
                         std::string* error) {
    std::error_code code;
    if (fs::is_directory(target, code)) return fail(error, target.string() + " is a folder");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, code)) return fail(error, "the folder " + folder.string() + " does not exist");
    fs::path temporary = temporarySibling(target);
    if (!writeNewFile(temporary, bytes, permissions, error)) return false;
    fs::rename(temporary, target, code);
    if (code) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(error, "cannot rename " + temporary.string() + " to " + target.string() + ": " + code.message());
    }
    return true;
}
