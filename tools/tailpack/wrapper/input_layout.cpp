#include "tools/tailpack/wrapper/input_layout.h"

#include "formats/elf/elf_image.h"
#include "tail/tail_marker.h"

namespace {

constexpr uint16_t kExecutableImage = 0x0002;  // IMAGE_FILE_EXECUTABLE_IMAGE
constexpr uint16_t kDllImage = 0x2000;         // IMAGE_FILE_DLL

void classifyPe(const PeImage& image, InputLayout* layout) {
    if ((image.characteristics & kDllImage) != 0) {
        layout->kindProblem = "a Windows DLL, not an executable";
    } else if ((image.characteristics & kExecutableImage) == 0) {
        layout->kindProblem = "a Windows image not marked executable";
    } else if (image.machine == kMachineI386) {
        layout->kind = ExecutableKind::windowsX86;
    } else if (image.machine == kMachineAmd64) {
        layout->kind = ExecutableKind::windowsX64;
    } else {
        layout->kindProblem = "a Windows executable for an unexpected machine (" + std::to_string(image.machine) + ")";
    }
}

void classify(const std::vector<unsigned char>& file, InputLayout* layout) {
    std::string peError;
    if (readPeImage(file, &layout->pe, &peError)) {
        layout->isPe = true;
        layout->imageEnd = layout->pe.imageEnd;
        classifyPe(layout->pe, layout);
        return;
    }
    ElfImage elf;
    std::string elfError;
    if (readElfImage(file, &elf, &elfError)) {
        layout->imageEnd = elf.imageEnd;
        if (isElfExecutable(elf)) {
            layout->kind = ExecutableKind::linuxElf;
        } else {
            layout->kindProblem = "an ELF file that is not a program (a library or an object file)";
        }
        return;
    }
    layout->imageEnd = file.size();
    if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z') {
        layout->kindProblem = "a damaged Windows image (" + peError + ")";
    } else if (file.size() >= 4 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F') {
        layout->kindProblem = "a damaged ELF file (" + elfError + ")";
    } else {
        layout->kindProblem = "neither a Windows (PE) nor a Linux (ELF) executable";
    }
}

bool allZero(const std::vector<unsigned char>& file, uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; ++i) {
        if (file[i] != 0) return false;
    }
    return true;
}

}  // namespace

bool findMarkerOffset(const std::vector<unsigned char>& file, const std::vector<unsigned char>& marker,
                      uint64_t* offset) {
    ByteSource source = byteSourceFromMemory(file.data(), file.size());
    if (!findTailMarker(source, marker)) return false;
    const uint64_t consumed = static_cast<uint64_t>(source.data - file.data());
    *offset = consumed - marker.size();
    return true;
}

InputLayout analyzeInput(const std::vector<unsigned char>& file, const std::vector<unsigned char>& marker) {
    InputLayout layout;
    layout.fileSize = file.size();
    classify(file, &layout);
    layout.contentEnd = file.size();
    if (layout.isPe) {
        layout.certificate = certificateTable(layout.pe);
        if (!checkCertificateTable(layout.certificate, layout.pe, file.size(), &layout.certificateProblem)) {
            layout.certificate.present = false;
        } else if (layout.certificate.present) {
            layout.contentEnd = layout.certificate.offset;
            layout.afterCertificateSize =
                file.size() - (static_cast<uint64_t>(layout.certificate.offset) + layout.certificate.size);
        }
    }
    layout.hasTail = findMarkerOffset(file, marker, &layout.tailOffset);
    if (layout.kind == ExecutableKind::other && !layout.isPe) {
        // Without headers to go by, everything before a tail counts as the image.
        layout.imageEnd = layout.hasTail ? layout.tailOffset : file.size();
    }

    // What lies between the image and the tail, or the certificate table.
    uint64_t from = layout.imageEnd < layout.contentEnd ? layout.imageEnd : layout.contentEnd;
    uint64_t to = layout.contentEnd;
    if (layout.hasTail && layout.tailOffset >= from && layout.tailOffset < to) to = layout.tailOffset;
    bool signingPadding =
        layout.certificate.present && !layout.hasTail && to - from < kCertificateAlignment && allZero(file, from, to);
    if (to > from && !signingPadding) {
        layout.trailingOffset = from;
        layout.trailingSize = to - from;
    }
    return layout;
}

namespace {

struct KindFacts {
    bool windows;
    const char* description;
    const char* key;
};

const KindFacts& factsOf(ExecutableKind kind) {
    static const KindFacts facts[] = {
#define EXECUTABLE_KIND_FACTS(name, windows, description, key) {windows, description, key},
        EXECUTABLE_KINDS(EXECUTABLE_KIND_FACTS)
#undef EXECUTABLE_KIND_FACTS
    };
    return facts[static_cast<size_t>(kind)];
}

}  // namespace

bool isWindowsKind(ExecutableKind kind) { return factsOf(kind).windows; }

const char* kindDescription(ExecutableKind kind) { return factsOf(kind).description; }

const char* kindKey(ExecutableKind kind) { return factsOf(kind).key; }
