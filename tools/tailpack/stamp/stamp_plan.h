// The `stamp` step's work on bytes: the application's identity in the
// Windows launcher, that is the version block's strings and binary numbers
// and the icon that Explorer shows. `stamp` and `bundle` both use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/pe/pe_version_stamp.h"

struct StampRequest {
    std::vector<StampValue> values;
    bool replaceIcon = false;
    std::vector<unsigned char> icon;    // the .ico file's bytes
    std::optional<uint16_t> subsystem;  // the PE Subsystem to set: the console or the GUI variant
};

// Fills `output` with the input stamped as asked: the strings as
// stampVersionStrings writes them; for FileVersion and ProductVersion values
// that are dotted numbers (up to four parts of at most 65535) the fixed
// info's binary numbers too, while for other values `notes` gets one line
// saying that only the string was set; and the icon group 1000 replaced by the
// .ico file's images in a rebuilt resource section (see replacePeResources),
// with bytes after the image, such as a wrapper tail, kept after its new end;
// and the Subsystem when asked (the CheckSum then always fresh).
// False with the refusal's reason, `output` empty, for a signed image, a
// layout that the format forbids (checkPeLayout) and whatever the steps
// refuse.
bool planStamp(const std::vector<unsigned char>& input, const StampRequest& request, std::vector<unsigned char>* output,
               std::vector<std::string>* notes, std::string* error);
