#include "tools/tailpack/wrapper/wrapper_options.h"

#include <cstdio>

#include "tail/tail_marker.h"
#include "tools/tailpack/wrapper/input_layout.h"
#include "tools/tailpack/wrapper/wrapper_values.h"

std::vector<OptionGroup> tailOptionGroups(WriteRequest* request) {
    OptionGroup fields{
        "Tail fields (absent ones are written empty; the limit is the longest value read whole):", {}, ""};
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        fields.rules.push_back(textOption(
            fieldOptionName(i), "V", &request->record.values[i],
            std::string(kTailFields[i].name) + ", at most " + std::to_string(longestFieldValue(i)) + " bytes"));
    }
    fields.rules.push_back(
        listOption("extra", "V", &request->extras, "a further string after the ten fields (repeatable)"));
    const OptionGroup checks{
        "Input checks:",
        {
            flagOption("replace", &request->replace, "cut off a tail the input already carries and write the new one"),
            flagOption("strip-signature", &request->stripSignature,
                       "remove the input's Authenticode signature first (sign again afterwards)"),
            flagOption("force", &request->force,
                       "accept an input of an unexpected kind or with unknown data after its image"),
        },
        ""};
    return {fields, checks};
}

void warnAboutWindowsFieldBytes(const char* command, const WriteRequest& request, bool windows) {
    if (!windows) return;
    for (size_t field : nonAsciiFields(request.record)) {
        std::fprintf(stderr,
                     "tailpack %s: warning: %s (--%s) holds non-ASCII characters; the Windows launcher logs field "
                     "values in the system code page, where they show as other characters\n",
                     command, kTailFields[field].name, fieldOptionName(field).c_str());
    }
}

bool isWindowsLauncher(const std::vector<unsigned char>& launcher) {
    const InputLayout layout = analyzeInput(launcher, buildTailMarker());
    return isWindowsKind(layout.kind) || (layout.kind == ExecutableKind::other && layout.isPe);
}
