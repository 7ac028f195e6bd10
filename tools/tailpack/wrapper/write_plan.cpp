#include "tools/tailpack/wrapper/write_plan.h"

#include "formats/failure.h"
#include "formats/pe/pe_certificate.h"
#include "formats/pe/pe_checksum.h"
#include "tail/tail_marker.h"
#include "tools/tailpack/wrapper/input_layout.h"
#include "tools/tailpack/wrapper/wrapper_values.h"

namespace {

std::string at(uint64_t offset) { return "at offset " + std::to_string(offset); }

// The image part of the output: the input without signature and old tail.
bool cutInput(const std::vector<unsigned char>& input, const InputLayout& layout, const WriteRequest& request,
              std::vector<unsigned char>* body, std::string* error) {
    if (!layout.certificateProblem.empty()) return fail(error, "the input's " + layout.certificateProblem);
    if (layout.kind == ExecutableKind::other && !request.force) {
        return fail(error, "the input is " + layout.kindProblem +
                               ", not a Windows or Linux launcher; pass --force to write the tail anyway");
    }
    if (layout.hasTail && layout.tailOffset < layout.imageEnd) {
        return fail(error, "the input holds a copy of the tail marker inside its image (" + at(layout.tailOffset) +
                               "); the launcher would stop there, so no tail written after it could be read");
    }
    if (layout.hasTail && layout.tailOffset >= layout.contentEnd) {
        return fail(error, "the input holds a copy of the tail marker inside its certificate table (" +
                               at(layout.tailOffset) + ")");
    }
    if (layout.certificate.present && !request.stripSignature) {
        return fail(error,
                    "the input carries an Authenticode signature, which a tail appended after it would break; "
                    "write the tail first and sign afterwards, or pass --strip-signature to remove the signature");
    }
    if (layout.certificate.present && layout.afterCertificateSize > 0 && !request.force) {
        return fail(error, std::to_string(layout.afterCertificateSize) +
                               " bytes of unknown data follow the certificate table; pass --force to remove them "
                               "with the signature");
    }
    if (layout.hasTail && !request.replace) {
        return fail(error, "the input already carries a wrapper tail (" + at(layout.tailOffset) +
                               "); pass --replace to replace it");
    }
    if (layout.trailingSize > 0 && !request.force) {
        return fail(error, std::to_string(layout.trailingSize) + " bytes of unknown data follow the image (" +
                               at(layout.trailingOffset) +
                               "); they are neither a tail nor a signature; pass --force to keep them");
    }

    uint64_t end = layout.hasTail ? layout.tailOffset : layout.contentEnd;
    // Without a tail, the padding a signing tool left before its table goes with it.
    if (!layout.hasTail && layout.trailingSize == 0 && end > layout.imageEnd) end = layout.imageEnd;
    body->assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(end));
    if (layout.certificate.present) clearCertificateDirectory(*body, layout.pe);
    return true;
}

// Reads the output as the launcher does and compares it with what was asked.
bool readsBack(const std::vector<unsigned char>& output, uint64_t tailOffset, const WriteRequest& request,
               std::string* error) {
    const std::vector<unsigned char> marker = buildTailMarker();
    ByteSource source = byteSourceFromMemory(output.data(), output.size());
    TailParse parse = parseWrapperTail(source, marker);
    uint64_t consumedMarker = 0;
    if (!parse.markerFound || !findMarkerOffset(output, marker, &consumedMarker) || consumedMarker != tailOffset) {
        return fail(error,
                    "the launcher's scan would not find the new tail where it was written (" + at(tailOffset) + ")");
    }
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        if (parse.record.values[i] != request.record.values[i]) {
            return fail(error, std::string("the launcher would not read ") + kTailFields[i].name + " back unchanged");
        }
    }
    return true;
}

}  // namespace

bool checkWriteValues(const WriteRequest& request, std::string* error) {
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        if (!checkFieldValue(i, request.record.values[i], error)) return false;
    }
    return checkExtraStrings(request.extras, error);
}

bool planWrite(const std::vector<unsigned char>& input, const WriteRequest& request, std::vector<unsigned char>* output,
               std::string* error) {
    output->clear();
    if (!checkWriteValues(request, error)) return false;

    const InputLayout layout = analyzeInput(input, buildTailMarker());
    std::vector<unsigned char> result;
    if (!cutInput(input, layout, request, &result, error)) return false;
    const uint64_t tailOffset = result.size();
    const std::vector<unsigned char> tail = buildTailBytes(request.record, request.extras);
    result.insert(result.end(), tail.begin(), tail.end());
    if (layout.isPe) {
        while (result.size() % kCertificateAlignment != 0) result.push_back(0);
        refreshPeChecksum(result, layout.pe);
    }
    if (!readsBack(result, tailOffset, request, error)) return false;
    *output = std::move(result);
    return true;
}
