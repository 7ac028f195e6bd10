// What a file holds, as far as writing a tail is concerned: the kind of
// executable, where its image ends, its certificate table and any tail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/pe/pe_certificate.h"
#include "formats/pe_image.h"

// The kinds of input, each once: its name, whether it is a Windows launcher,
// how a line describes it and its key in `tailpack show --json`.
#define EXECUTABLE_KINDS(X)                                                                                 \
    X(other, false, "file of another kind", "other")               /* not a launcher of an expected kind */ \
    X(windowsX86, true, "Windows i386 executable", "windows-i386") /* the Windows launcher */               \
    X(windowsX64, true, "Windows x64 executable", "windows-x64")                                            \
    X(linuxElf, false, "Linux ELF executable", "linux-elf")

enum class ExecutableKind {
#define EXECUTABLE_KIND_NAME(name, windows, description, key) name,
    EXECUTABLE_KINDS(EXECUTABLE_KIND_NAME)
#undef EXECUTABLE_KIND_NAME
};

struct InputLayout {
    ExecutableKind kind = ExecutableKind::other;
    std::string kindProblem;  // for `other`: what the file is instead
    bool isPe = false;        // `pe` holds the parsed headers
    PeImage pe;
    uint64_t fileSize = 0;
    uint64_t imageEnd = 0;  // end of the image's own bytes (for `other`: the file's end, or the tail's start)
    PeCertificateTable certificate;
    std::string certificateProblem;  // a table entry that points somewhere it cannot lie
    uint64_t contentEnd = 0;         // where the certificate table begins, else the file's end
    bool hasTail = false;
    uint64_t tailOffset = 0;  // first byte of the first marker copy, found by the launcher's own scan
    // Bytes between the image and the tail (or the content's end) that are
    // neither tail nor the zero padding a signing tool puts before its table.
    uint64_t trailingOffset = 0;
    uint64_t trailingSize = 0;
    uint64_t afterCertificateSize = 0;  // bytes after the certificate table, which signing tools put last
};

InputLayout analyzeInput(const std::vector<unsigned char>& file, const std::vector<unsigned char>& marker);

bool isWindowsKind(ExecutableKind kind);

// "Windows i386 executable" and the like, for messages.
const char* kindDescription(ExecutableKind kind);

// "windows-i386", "windows-x64", "linux-elf" or "other", for scripts.
const char* kindKey(ExecutableKind kind);

// Where the launcher's scan finds the marker: the offset of its first byte.
bool findMarkerOffset(const std::vector<unsigned char>& file, const std::vector<unsigned char>& marker,
                      uint64_t* offset);
