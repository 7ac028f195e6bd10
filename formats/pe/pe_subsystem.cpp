#include "formats/pe/pe_subsystem.h"

#include "formats/byte_fields.h"
#include "formats/failure.h"
#include "formats/pe/pe_checksum.h"
#include "formats/pe_image.h"

std::string peSubsystemText(uint16_t subsystem) {
    if (subsystem == kSubsystemWindowsConsole) return "console";
    if (subsystem == kSubsystemWindowsGui) return "GUI";
    return "subsystem " + std::to_string(subsystem);
}

bool setPeSubsystem(std::vector<unsigned char>* file, uint16_t subsystem, std::string* error) {
    PeImage image;
    std::string reason;
    if (!readPeHeaders(*file, &image, &reason)) return fail(error, "not a Windows (PE) image (" + reason + ")");
    const size_t field = image.optionalHeaderOffset + PeOptionalField::subsystem;
    if (!inRange(*file, field, 2) || !inRange(*file, image.checksumOffset, 4)) {
        return fail(error, "the optional header is too short for its Subsystem field");
    }
    writeLe16(*file, field, subsystem);
    writeLe32(*file, image.checksumOffset, computePeChecksum(*file, image.checksumOffset));
    return true;
}
