#include "tools/tailpack/files/copy_tree.h"

#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/files/file_io.h"
#include "tools/tailpack/files/temporary_output.h"

namespace fs = std::filesystem;

namespace {

bool keepTime(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code code;
    const fs::file_time_type time = fs::last_write_time(from, code);
    if (!code) fs::last_write_time(to, time, code);
    return !code ||
           fail(error, "cannot give " + to.string() + " the time of " + from.string() + ": " + reasonText(code));
}

bool copyFolder(const fs::path& from, const fs::path& to, std::vector<fs::path>& ancestors,
                std::vector<fs::path>* skipped, std::string* error) {
    std::error_code code;
    if (!fs::create_directory(to, code) || code) {
        return fail(error, "cannot create " + to.string() + ": " + reasonText(code));
    }
    std::error_code listing;
    fs::directory_iterator entry(from, listing);
    for (; !listing && entry != fs::directory_iterator(); entry.increment(listing)) {
        stopIfInterrupted();
        const fs::path source = entry->path();
        const fs::path target = to / source.filename();
        fs::file_status status = fs::status(source, code);
        if (status.type() == fs::file_type::not_found) {
            skipped->push_back(source);
            continue;
        }
        if (code) return fail(error, "cannot read " + source.string() + ": " + reasonText(code));
        if (fs::is_directory(status)) {
            fs::path real = fs::canonical(source, code);
            if (code) return fail(error, "cannot resolve " + source.string() + ": " + reasonText(code));
            for (const fs::path& ancestor : ancestors) {
                if (ancestor == real) return fail(error, source.string() + " leads back into a folder being copied");
            }
            ancestors.push_back(real);
            if (!copyFolder(source, target, ancestors, skipped, error)) return false;
            ancestors.pop_back();
        } else if (fs::is_regular_file(status)) {
            if (!copyFile(source, target, error)) return false;
        } else {
            return fail(error, source.string() + " is neither a file nor a folder");
        }
    }
    if (listing) return fail(error, "cannot list " + from.string() + ": " + reasonText(listing));
    // Last, since every entry made in it changed the time.
    return keepTime(from, to, error);
}

}  // namespace

bool copyFile(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code code;
    if (!fs::copy_file(from, to, fs::copy_options::none, code) || code) {
        // The library reports a copy the disk cut short as an input/output error.
        std::error_code ignored;
        const uintmax_t size = fs::file_size(from, ignored);
        const uintmax_t copied = fs::exists(to, ignored) ? fs::file_size(to, ignored) : 0;
        const fs::space_info space = fs::space(to.parent_path(), ignored);
        if (code == std::errc::io_error && !ignored && copied < size && space.available < size - copied) {
            code = std::make_error_code(std::errc::no_space_on_device);
        }
        return fail(error, "cannot copy " + from.string() + ": " + reasonText(code));
    }
    return keepTime(from, to, error);
}

bool copyTree(const fs::path& from, const fs::path& to, std::vector<fs::path>* skipped, std::string* error) {
    std::error_code code;
    fs::path real = fs::canonical(from, code);
    if (code) return fail(error, "cannot resolve " + from.string() + ": " + reasonText(code));
    std::vector<fs::path> ancestors{real};
    return copyFolder(from, to, ancestors, skipped, error);
}

bool replaceLinksWithCopies(const fs::path& folder, std::string* error) {
    std::error_code listing;
    std::vector<fs::path> entries;
    fs::directory_iterator entry(folder, listing);
    for (; !listing && entry != fs::directory_iterator(); entry.increment(listing)) entries.push_back(entry->path());
    if (listing) return fail(error, "cannot list " + folder.string() + ": " + reasonText(listing));
    for (const fs::path& path : entries) {
        stopIfInterrupted();
        std::error_code code;
        const fs::file_status own = fs::symlink_status(path, code);
        if (code) return fail(error, "cannot read " + path.string() + ": " + reasonText(code));
        if (fs::is_directory(own)) {
            if (!replaceLinksWithCopies(path, error)) return false;
            continue;
        }
        if (!fs::is_symlink(own)) continue;
        const fs::file_status target = fs::status(path, code);
        if (target.type() == fs::file_type::not_found) {
            if (!fs::remove(path, code) || code)
                return fail(error, "cannot remove " + path.string() + ": " + reasonText(code));
            continue;
        }
        if (code) return fail(error, "cannot read " + path.string() + ": " + reasonText(code));
        // The copy is made beside the link and renamed over it, so that the
        // link is never missing and never half replaced.
        const fs::path copy = path.parent_path() / (".tailpack-link-" + path.filename().string());
        std::vector<fs::path> skipped;
        if (fs::is_directory(target)) {
            if (!copyTree(path, copy, &skipped, error)) return false;
            if (!fs::remove(path, code) || code)
                return fail(error, "cannot remove " + path.string() + ": " + reasonText(code));
        } else if (fs::is_regular_file(target)) {
            if (!copyFile(path, copy, error)) return false;
        } else {
            return fail(error, path.string() + " leads to neither a file nor a folder");
        }
        fs::rename(copy, path, code);
        if (code) return fail(error, "cannot rename " + copy.string() + ": " + reasonText(code));
    }
    return true;
}
