#include "tools/tailpack/stamp/stamp_plan.h"

#include "formats/failure.h"
#include "formats/pe/pe_certificate.h"
#include "formats/pe/pe_icon_group.h"
#include "formats/pe/pe_layout.h"
#include "formats/pe/pe_subsystem.h"
#include "formats/pe/pe_version_numbers.h"
#include "formats/pe_image.h"

namespace {

struct NumberedString {
    const char* key;
    FixedVersionField field;
    const char* what;
};

const NumberedString kNumberedStrings[] = {
    {"FileVersion", FixedVersionField::fileVersion, "file version"},
    {"ProductVersion", FixedVersionField::productVersion, "product version"},
};

// The binary numbers that go with the FileVersion and ProductVersion strings.
bool stampVersionNumbers(std::vector<unsigned char>* file, const std::vector<StampValue>& values,
                         std::vector<std::string>* notes, std::string* error) {
    for (const StampValue& value : values) {
        for (const NumberedString& numbered : kNumberedStrings) {
            if (value.key != numbered.key) continue;
            VersionNumber number;
            if (!parseVersionNumber(value.value, &number)) {
                notes->push_back(value.key + " \"" + value.value +
                                 "\" is not a dotted number of up to four parts of at most 65535, so only the string "
                                 "is set; the binary " +
                                 numbered.what + " stays as it was");
                continue;
            }
            size_t written = 0;
            if (!setFixedVersion(file, numbered.field, number, &written, error)) return false;
            if (written == 0) {
                notes->push_back(std::string("the version block has no fixed file info, so only the ") + value.key +
                                 " string is set");
            }
        }
    }
    return true;
}

}  // namespace

bool planStamp(const std::vector<unsigned char>& input, const StampRequest& request, std::vector<unsigned char>* output,
               std::vector<std::string>* notes, std::string* error) {
    output->clear();
    PeImage image;
    std::string reason;
    if (!readPeImage(input, &image, &reason)) return fail(error, "not a Windows (PE) image (" + reason + ")");
    if (certificateTable(image).present) return fail(error, kSignedStampRefusal);
    // Every step refuses what the format forbids; checked here too, so that no step starts on such an image.
    if (!checkPeLayout(image, input.size(), error)) return false;
    std::vector<unsigned char> bytes = input;
    std::vector<std::string> found;
    if (!request.values.empty()) {
        if (!stampVersionStrings(&bytes, request.values, error)) return false;
        if (!stampVersionNumbers(&bytes, request.values, &found, error)) return false;
    }
    if (request.replaceIcon) {
        std::vector<unsigned char> withIcon;
        if (!replaceImageIcon(bytes, kLauncherIconGroup, request.icon, &withIcon, nullptr, error)) return false;
        bytes = std::move(withIcon);
    }
    if (request.subsystem && !setPeSubsystem(&bytes, *request.subsystem, error)) return false;
    *output = std::move(bytes);
    notes->insert(notes->end(), found.begin(), found.end());
    return true;
}
