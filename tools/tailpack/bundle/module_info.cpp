#include "tools/tailpack/bundle/module_info.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "formats/failure.h"
#include "tools/tailpack/bundle/main_class.h"
#include "tools/tailpack/files/file_io.h"

namespace fs = std::filesystem;

namespace {

// A big-endian reader that fails once it would read past the end.
struct ClassReader {
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
    bool ok = true;

    uint32_t read(size_t count) {
        if (!ok || bytes.size() - at < count || at > bytes.size()) {
            ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
        at += count;
        return value;
    }
    void skip(size_t count) {
        if (!ok || bytes.size() - at < count) {
            ok = false;
            return;
        }
        at += count;
    }
};

struct Constant {
    uint8_t tag = 0;
    uint32_t index = 0;  // Class, Module: the name's Utf8
    std::string text;    // Utf8
};

// The Utf8 that the Class or Module constant `index` names.
std::string namedBy(const std::vector<Constant>& pool, uint32_t index, uint8_t tag) {
    if (index == 0 || index >= pool.size() || pool[index].tag != tag) return std::string();
    const uint32_t name = pool[index].index;
    return name < pool.size() && pool[name].tag == 1 ? pool[name].text : std::string();
}

bool skipMembers(ClassReader* reader) {
    const uint32_t count = reader->read(2);
    for (uint32_t i = 0; i < count && reader->ok; ++i) {
        reader->skip(6);
        const uint32_t attributes = reader->read(2);
        for (uint32_t a = 0; a < attributes && reader->ok; ++a) {
            reader->skip(2);
            reader->skip(reader->read(4));
        }
    }
    return reader->ok;
}

bool readFolderModule(const fs::path& folder, std::vector<ModuleEntry>* modules, std::string* error) {
    std::vector<unsigned char> bytes;
    ModuleEntry module{folder, "", "", {}};
    std::string reason;
    if (!readFileBytes(folder / kModuleDescriptorName, &bytes, error)) return false;
    if (!readModuleDescriptor(bytes, &module, &reason)) {
        return fail(error, (folder / kModuleDescriptorName).string() + ": " + reason);
    }
    modules->push_back(module);
    return true;
}

}  // namespace

bool readModuleDescriptor(const std::vector<unsigned char>& classFile, ModuleEntry* module, std::string* error) {
    ClassReader reader{classFile};
    if (reader.read(4) != 0xCAFEBABE) return fail(error, "module-info.class is no class file");
    reader.skip(4);
    const uint32_t count = reader.read(2);
    std::vector<Constant> pool(count);
    for (uint32_t i = 1; i < count && reader.ok; ++i) {
        Constant& constant = pool[i];
        constant.tag = static_cast<uint8_t>(reader.read(1));
        switch (constant.tag) {
            case 1: {
                const uint32_t length = reader.read(2);
                if (reader.ok && classFile.size() - reader.at >= length) {
                    constant.text.assign(classFile.begin() + reader.at, classFile.begin() + reader.at + length);
                }
                reader.skip(length);
                break;
            }
            case 7:
            case 19:
                constant.index = reader.read(2);
                break;
            case 8:
            case 16:
            case 20:
                reader.skip(2);
                break;
            case 15:
                reader.skip(3);
                break;
            case 3:
            case 4:
            case 9:
            case 10:
            case 11:
            case 12:
            case 17:
            case 18:
                reader.skip(4);
                break;
            case 5:
            case 6:
                reader.skip(8);
                ++i;  // takes two entries
                break;
            default:
                return fail(error, "module-info.class has a constant of unknown kind " + std::to_string(constant.tag));
        }
    }
    reader.skip(6);                   // access flags, this class, super class
    reader.skip(2 * reader.read(2));  // interfaces
    if (!skipMembers(&reader) || !skipMembers(&reader)) return fail(error, "module-info.class is cut short");
    module->name.clear();
    module->mainClass.clear();
    module->requires.clear();
    const uint32_t attributes = reader.read(2);
    for (uint32_t a = 0; a < attributes && reader.ok; ++a) {
        const uint32_t nameIndex = reader.read(2);
        const uint32_t length = reader.read(4);
        const size_t start = reader.at;
        const std::string attribute = nameIndex < pool.size() && pool[nameIndex].tag == 1 ? pool[nameIndex].text : "";
        if (attribute == "Module") {
            module->name = namedBy(pool, reader.read(2), 19);
            reader.skip(4);  // its flags and version
            const uint32_t requires = reader.read(2);
            for (uint32_t r = 0; r < requires && reader.ok; ++r) {
                const std::string required = namedBy(pool, reader.read(2), 19);
                reader.skip(4);  // its flags and version
                if (!required.empty()) module->requires.push_back(required);
            }
        }
        if (attribute == "ModuleMainClass") module->mainClass = dottedClassName(namedBy(pool, reader.read(2), 7));
        reader.at = start;
        reader.skip(length);
    }
    if (!reader.ok) return fail(error, "module-info.class is cut short");
    if (module->name.empty()) return fail(error, "module-info.class names no module");
    return true;
}

bool readJarModule(JarShelf* shelf, const fs::path& jar, std::vector<ModuleEntry>* modules, std::string* error) {
    const JarContents* contents = nullptr;
    if (!jarContents(shelf, jar, &contents, error)) return false;
    if (!contents->modular) return true;
    ModuleEntry module{jar, "", "", {}};
    std::string reason = contents->descriptorProblem;
    if (!reason.empty() || !readModuleDescriptor(contents->descriptor, &module, &reason)) {
        return fail(error, jar.string() + ": " + reason);
    }
    if (module.mainClass.empty()) module.mainClass = dottedClassName(manifestMainClass(contents->manifest));
    modules->push_back(module);
    return true;
}

bool findModules(JarShelf* shelf, const std::vector<fs::path>& modulePath, std::vector<ModuleEntry>* modules,
                 std::string* error) {
    for (const fs::path& entry : modulePath) {
        std::error_code code;
        if (fs::is_regular_file(entry, code)) {
            if (!readJarModule(shelf, entry, modules, error)) return false;
            continue;
        }
        if (!fs::is_directory(entry, code))
            return fail(error, "the module path entry " + entry.string() + " does not exist");
        if (fs::is_regular_file(entry / kModuleDescriptorName, code)) {
            if (!readFolderModule(entry, modules, error)) return false;
            continue;
        }
        std::vector<fs::path> inside;
        fs::directory_iterator it(entry, code);
        for (fs::directory_iterator end; !code && it != end; it.increment(code)) inside.push_back(it->path());
        if (code) return fail(error, "cannot read the folder " + entry.string() + ": " + code.message());
        std::sort(inside.begin(), inside.end());
        for (const fs::path& path : inside) {
            std::error_code kind;
            if (path.extension() == ".jar" && fs::is_regular_file(path, kind)) {
                if (!readJarModule(shelf, path, modules, error)) return false;
            } else if (fs::is_regular_file(path / kModuleDescriptorName, kind)) {
                if (!readFolderModule(path, modules, error)) return false;
            }
        }
    }
    return true;
}
