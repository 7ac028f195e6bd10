// A module descriptor read as the bundle needs it: the module's name, its
// main class and the modules it requires.
#include "tools/tailpack/bundle/module_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/refusal.h"

namespace {

// module-info.class of `module m.app { requires transitive java.activation; }`
// with the main class m.app.Main, as javac writes one: java.base mandated.
std::vector<unsigned char> descriptor() {
    std::vector<unsigned char> out;
    const auto u1 = [&](unsigned value) { out.push_back(static_cast<unsigned char>(value)); };
    const auto u2 = [&](unsigned value) { u1(value >> 8), u1(value & 0xFF); };
    const auto u4 = [&](unsigned value) { u2(value >> 16), u2(value & 0xFFFF); };
    const auto utf8 = [&](const std::string& text) {
        u1(1), u2(static_cast<unsigned>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    };
    u4(0xCAFEBABE), u2(0), u2(53);
    u2(13);
    utf8("module-info"), u1(7), u2(1);             // 1, 2
    utf8("Module"), utf8("m.app"), u1(19), u2(4);  // 3, 4, 5
    utf8("java.base"), u1(19), u2(6);              // 6, 7
    utf8("java.activation"), u1(19), u2(8);        // 8, 9
    utf8("ModuleMainClass"), utf8("m/app/Main");   // 10, 11
    u1(7), u2(11);                                 // 12
    u2(0x8000), u2(2), u2(0), u2(0), u2(0), u2(0);
    u2(2);
    u2(3), u4(28), u2(5), u2(0), u2(0);
    u2(2), u2(7), u2(0x8000), u2(0), u2(9), u2(0x20), u2(0);
    u2(0), u2(0), u2(0), u2(0);
    u2(10), u4(2), u2(12);
    return out;
}

TEST(ModuleDescriptor, ItsNameMainClassAndRequires) {
    ModuleEntry module;
    ASSERT_EQ(refusal([&](std::string* error) { return readModuleDescriptor(descriptor(), &module, error); }), "");
    EXPECT_EQ(module.name, "m.app");
    EXPECT_EQ(module.mainClass, "m.app.Main");
    EXPECT_EQ(module.requires, (std::vector<std::string>{"java.base", "java.activation"}));
}

TEST(ModuleDescriptor, ACutShortDescriptorIsRefused) {
    const std::vector<unsigned char> whole = descriptor();
    // Cut inside the requires, inside the main class's attribute, and before the attributes.
    for (size_t size : {whole.size() - 30, whole.size() - 1, whole.size() - 40}) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + size);
        ModuleEntry module;
        EXPECT_EQ(refusal([&](std::string* error) { return readModuleDescriptor(cut, &module, error); }),
                  "module-info.class is cut short")
            << size;
    }
}

}  // namespace
