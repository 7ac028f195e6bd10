#include "tools/tailpack/files/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "formats/failure.h"
#include "platform/tool_system.h"
#include "tools/tailpack/files/build_beside.h"
#include "tools/tailpack/files/temporary_output.h"

namespace fs = std::filesystem;

namespace {

// Closes the stream on every way out of a function. A writer calls close()
// itself, since only the close tells whether the last bytes reached the file.
class StreamHolder {
public:
    explicit StreamHolder(FILE* file) : file_(file) {}
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;
    ~StreamHolder() {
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

std::string systemReason() { return reasonText(std::error_code(errno, std::generic_category())); }

}  // namespace

std::string reasonText(const std::error_code& code) {
    return code == std::errc::no_space_on_device ? "no space left on device" : code.message();
}

bool readFileBytes(const fs::path& path, std::vector<unsigned char>* bytes, std::string* error) {
    bytes->clear();
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    if (fs::is_directory(status)) return fail(error, path.string() + " is a folder, not a file");
    // A pipe could block the open and a device could read without end.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return fail(error, path.string() + " is not a regular file");
    }
    StreamHolder file(std::fopen(path.c_str(), "rb"));
    if (file.get() == nullptr) return fail(error, "cannot open " + path.string() + ": " + systemReason());
    unsigned char block[1 << 16];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, file.get())) > 0) {
        bytes->insert(bytes->end(), block, block + read);
    }
    if (std::ferror(file.get()) != 0) return fail(error, "cannot read " + path.string());
    return true;
}

bool writeNewFile(const fs::path& path, const std::vector<unsigned char>& bytes, fs::perms permissions,
                  std::string* error) {
    // "x": fail rather than write into a file that exists.
    StreamHolder file(std::fopen(path.c_str(), "wbx"));
    if (file.get() == nullptr) return fail(error, "cannot create " + path.string() + ": " + systemReason());
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    std::string reason = written ? std::string() : systemReason();
    std::error_code code;
    // Before the sync, so that the permissions reach the disk with the bytes.
    if (written) fs::permissions(path, permissions, code);
    if (code) reason = reasonText(code);
    int number = 0;
    if (written && !code && !syncStream(file.get(), &reason)) {
        written = false;
        number = errno;
    }
    if (!file.close() && written) {
        written = false;
        reason = systemReason();
    }
    // A full disk shows when the buffered bytes are flushed: say so in plain words.
    if (number == ENOSPC) reason = reasonText(std::make_error_code(std::errc::no_space_on_device));
    if (!written) {
        fs::remove(path, code);
        return fail(error, "cannot write " + path.string() + (reason.empty() ? "" : " (" + reason + ")"));
    }
    return true;
}

bool writeFileAtomically(const fs::path& target, const std::vector<unsigned char>& bytes, fs::perms permissions,
                         std::string* error) {
    std::error_code code;
    if (fs::is_directory(target, code)) return fail(error, target.string() + " is a folder");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, code)) return fail(error, "the folder " + folder.string() + " does not exist");
    const auto write = [&](const fs::path& folder, fs::path* result, std::string* reason) {
        *result = folder / target.filename();
        return writeNewFile(*result, bytes, permissions, reason);
    };
    return buildBesideOut(target, write, error);
}

bool syncTree(const fs::path& root, std::string* error) {
    // Everything in the tree was written by this process onto the file system
    // of `root` (links are followed when copying, so nothing of it lies on
    // another), so one sync of that file system holds all of it.
    stopIfInterrupted();
    return syncFileSystem(root.string(), error);
}

bool syncParent(const fs::path& path, std::string* error) {
    std::error_code code;
    const fs::path absolute = fs::absolute(path, code);
    if (code) return fail(error, "cannot find the folder of " + path.string() + ": " + code.message());
    return syncPath(absolute.parent_path().string(), error);
}
