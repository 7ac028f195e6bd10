#include "target/target_conventions.h"

const TargetConventions& windowsConventions() {
    static const TargetConventions conventions = {
        "Windows",
        PathStyle::windows,
        "bin",
        {"server", "client"},
        "jvm.dll",
        {"msvcr100.dll", "msvcp100.dll", "msvcr120.dll", "msvcp120.dll", "vcruntime140.dll", "vcruntime140_1.dll",
         "msvcp140.dll", nullptr},
        ";",
        ';',
        500,
        0x014C,
    };
    return conventions;
}

const TargetConventions& windowsX64Conventions() {
    static const TargetConventions conventions = [] {
        TargetConventions table = windowsConventions();
        table.vmLibraryMachine = 0x8664;
        return table;
    }();
    return conventions;
}

const TargetConventions& linuxConventions() {
    // The Linux runtime keeps its libraries in lib; its VM and its java
    // command read ":" between entries.
    static const TargetConventions conventions = {
        "Linux", PathStyle::posix, "lib", {"server", "client"}, "libjvm.so", {nullptr}, ":", ':', 500, 0,
    };
    return conventions;
}
