#include "tools/tailpack/wrapper/wrapper_options.h"

#include <cstdio>

#include "tail/tail_marker.h"
#include "tools/tailpack/wrapper/input_layout.h"
#include "tools/tailpack/wrapper/wrapper_values.h"

std::vector<OptionGroup> tailOptionGroups() {
    OptionGroup fields{
        "Tail fields (absent ones are written empty; the limit is the longest value read whole):", {}, ""};
    for (size_t i = 0; i < kTailFieldCount; ++i) {
        fields.rules.push_back(valueOption(
            fieldOptionName(i), "V",
            std::string(kTailFields[i].name) + ", at most " + std::to_string(longestFieldValue(i)) + " bytes"));
    }
    fields.rules.push_back(listOption("extra", "V", "a further string after the ten fields (repeatable)"));
    const OptionGroup checks{
        "Input checks:",
        {
            flagOption("replace", "cut off a tail the input already carries and write the new one"),
            flagOption("strip-signature", "remove the input's Authenticode signature first (sign again afterwards)"),
            flagOption("force", "accept an input of an unexpected kind or with unknown data after its image"),
        },
        ""};
    return {fields, checks};
}

WriteRequest tailRequest(const ParsedArguments& parsed) {
    WriteRequest request;
    for (size_t i = 0; i < kTailFieldCount; ++i) request.record.values[i] = optionValue(parsed, fieldOptionName(i));
    request.extras = optionValues(parsed, "extra");
    request.replace = hasOption(parsed, "replace");
    request.stripSignature = hasOption(parsed, "strip-signature");
    request.force = hasOption(parsed, "force");
    return request;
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
