#include "tools/tailpack/files/program_run.h"

#include "formats/failure.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/temporary_output.h"

std::string programFailure(const std::string& program, const ProgramResult& result, const std::string& said) {
    const std::string text = result.exited ? program + " failed with exit code " + std::to_string(result.code)
                                           : program + " was ended by signal " + std::to_string(result.code);
    return said.empty() ? text : text + ": " + said;
}

std::string firstLineSaid(const ProgramResult& result) {
    for (const std::string* text : {&result.errors, &result.output}) {
        for (const std::string& line : textLines(*text)) {
            if (!trimmed(line).empty()) return trimmed(line);
        }
    }
    return std::string();
}

std::string lastLineSaid(const ProgramResult& result) {
    std::string text = result.errors.empty() ? result.output : result.errors;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

bool runToSuccess(const ProgramRun& run, const std::vector<std::string>& args, ProgramResult* result,
                  std::string* error) {
    const bool started =
        run.onLine ? runProgramWatchingOutput(args, run.onLine, result, error) : runProgram(args, result, error);
    if (!started) {
        if (run.package != nullptr) *error += std::string(" (scripts/setup installs ") + run.package + ")";
        return false;
    }
    stopIfInterrupted();
    if (result->exited && result->code == 0) return true;
    return fail(error, programFailure(run.name, *result, run.said(*result)));
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
