// The start record that `bundle` writes and `installer` and `deb` read back,
// both ways: any text the reader accepts is written again as a record that
// reads back the same, and any command made of the input's pieces (split at
// zero bytes: the system, the launcher, the main class, then JVM options and
// class-path entries by turns) reads back unchanged from its record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuzz_support.h"
#include "tools/tailpack/dist/start_record.h"

namespace {

bool samePlan(const StartScriptPlan& a, const StartScriptPlan& b) {
    return a.windows == b.windows && a.launcher == b.launcher && a.jvmOptions == b.jvmOptions &&
           a.classPath == b.classPath && a.mainClass == b.mainClass && a.arguments == b.arguments;
}

void checkReadBack(const StartScriptPlan& plan, const char* what) {
    const std::string text = startCommandText(plan);
    StartScriptPlan read;
    std::string error;
    fuzzCheck(parseStartCommand(text, &read, &error), what, error);
    fuzzCheck(samePlan(read, plan), what, text);
    fuzzCheck(startCommandText(read) == text, "a record written twice differs", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    StartScriptPlan parsed;
    std::string error;
    if (parseStartCommand(text, &parsed, &error)) {
        checkReadBack(parsed, "an accepted record does not read back from its own text");
    } else {
        fuzzCheck(!error.empty() && error.find('\n') == std::string::npos, "a refusal not on one line", error);
    }

    const std::vector<std::string> pieces = splitAtZeros(data, size);
    if (pieces.size() < 3) return 0;
    StartScriptPlan made;
    made.windows = !pieces[0].empty() && (pieces[0][0] & 1) != 0;
    made.launcher = pieces[1];
    made.mainClass = pieces[2];
    for (size_t i = 3; i < pieces.size(); ++i) (i % 2 == 1 ? made.jvmOptions : made.classPath).push_back(pieces[i]);
    checkReadBack(made, "a command does not read back from its record");
    return 0;
}
