// What a launcher built for one target system takes as given about the files
// around it: how its paths are written, where a runtime keeps its VM library,
// how the VM joins class-path entries, how much of a runtime name it keeps.
//
// Pure data, one table per target. The launcher reads the table of the system
// it was built for; tailpack reads the table of the launcher it packs, which is
// usually not the system tailpack itself runs on.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PathStyle {
    windows,  // "\" separates, "/" is turned into "\" where paths are joined
    posix,    // "/" separates, nothing is converted
};

struct TargetConventions {
    // Short name for messages ("Windows", "Linux").
    const char* name;

    // Separator rules of the target's paths.
    PathStyle pathStyle;

    // Folder of a runtime that holds the VM library's variant folders.
    const char* vmLibraryFolder;

    // Variant folders inside it, in the order the launcher tries them.
    const char* vmLibraryVariants[2];

    // File name of the VM library inside its variant folder.
    const char* vmLibraryFile;

    // Libraries of the runtime's own C and C++ runtime that the library
    // folder may hold (Visual C++ 2010, 2013 and 2015 on: JDK 7, 8 and 9 on),
    // loaded from there by full path before the VM library (as the JDK's own
    // launcher does), so that a JNI library loaded later from that folder
    // imports these instead of same-named files elsewhere. In load order (the
    // C runtime before the C++ library that imports it), ending with nullptr.
    const char* vmRuntimeLibraries[8];

    // Separator between the entries of the VM's class-path option: what the
    // target's VM reads, not what the launcher's command line uses.
    const char* vmClassPathSeparator;

    // Separator the launcher splits its own class-path argument at: the
    // target's java command's (";" on Windows, ":" on Linux).
    char commandLineClassPathSeparator;

    // Bytes the override file is read into, its terminator included; a
    // runtime name keeps at most one byte less.
    size_t overrideReadCapacity;

    // Machine field of the PE header of a VM library this launcher can load
    // (0x014C, x86, for the 32-bit Windows launcher; 0x8664, x64, for the
    // 64-bit one); 0 where libraries are not PE images and no machine is
    // checked.
    uint16_t vmLibraryMachine;
};

// The Windows table, as the 32-bit launcher follows it.
const TargetConventions& windowsConventions();
// The same table for the 64-bit Windows launcher: only the VM library's
// machine differs.
const TargetConventions& windowsX64Conventions();
const TargetConventions& linuxConventions();

// The table of the system this program was built for.
const TargetConventions& builtTarget();

// The longest runtime name the launcher keeps from its override file.
inline size_t runtimeNameLimit(const TargetConventions& target) { return target.overrideReadCapacity - 1; }
