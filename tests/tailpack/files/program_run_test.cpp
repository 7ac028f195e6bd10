// The one line a failed program's end makes, from what it said.
#include "tools/tailpack/files/program_run.h"

#include <gtest/gtest.h>

namespace {

ProgramResult ended(bool exited, int code, const std::string& output, const std::string& errors) {
    ProgramResult result;
    result.exited = exited;
    result.code = code;
    result.output = output;
    result.errors = errors;
    return result;
}

TEST(ProgramFailure, TheExitOrTheSignalAndWhatTheProgramSaid) {
    EXPECT_EQ(programFailure("jlink", ended(true, 1, "", ""), ""), "jlink failed with exit code 1");
    EXPECT_EQ(programFailure("jlink", ended(true, 2, "", ""), "Error: no module"),
              "jlink failed with exit code 2: Error: no module");
    EXPECT_EQ(programFailure("gzip", ended(false, 9, "", ""), ""), "gzip was ended by signal 9");
}

TEST(ProgramFailure, TheLineSaidIsChosenFromErrorsBeforeOutput) {
    const struct {
        ProgramResult result;
        std::string first;
        std::string last;
    } cases[] = {
        {ended(true, 1, "out\n", "  \n  first error \nlast error\n\n"), "first error", "last error"},
        {ended(true, 1, "one\ntwo\r\n", ""), "one", "two"},
        {ended(true, 1, "", ""), "", ""},
        {ended(true, 1, " \n", " \t\n"), "", " \t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstLineSaid(c.result), c.first) << c.result.errors;
        EXPECT_EQ(lastLineSaid(c.result), c.last) << c.result.errors;
    }
}

TEST(RunToSuccess, AProgramThatCannotStartNamesItsPackage) {
    ProgramResult result;
    std::string error;
    EXPECT_FALSE(runToSuccess({"no-such-program", "nsis", firstLineSaid, {}}, {"/nonexistent/no-such-program-here"},
                              &result, &error));
    EXPECT_NE(error.find("(scripts/setup installs nsis)"), std::string::npos) << error;
    EXPECT_FALSE(
        runToSuccess({"sh", nullptr, lastLineSaid, {}}, {"/bin/sh", "-c", "echo why >&2; exit 3"}, &result, &error));
    EXPECT_EQ(error, "sh failed with exit code 3: why");
    EXPECT_TRUE(runToSuccess({"sh", nullptr, lastLineSaid, {}}, {"/bin/sh", "-c", "echo fine"}, &result, &error));
    EXPECT_EQ(result.output, "fine\n");
}

}  // namespace
