// The README's exit-code table against the list of outcomes: every code the
// list gives has its row, every row's code comes from the list, and the rows
// that say the process ends at once are those of the outcomes that do.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "diag/launch_outcome.h"

namespace {

struct Row {
    int code;
    bool atOnce;
};

// The rows of the table under "## Exit codes" whose code is a number (N, the
// application's own System.exit, comes from no outcome).
std::vector<Row> readmeRows() {
    std::ifstream readme(LAUNCHER_README);
    std::string line;
    bool inSection = false;
    std::vector<Row> rows;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Exit codes";
        if (!inSection || line.rfind("| ", 0) != 0) continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        if (cell.empty() || cell.find_first_not_of("0123456789") != std::string::npos) continue;
        rows.push_back({std::stoi(cell), line.find("(the process ends at once)") != std::string::npos});
    }
    return rows;
}

TEST(ExitCodes, TheReadmesTableMatchesTheListOfOutcomes) {
    const std::vector<Row> rows = readmeRows();
    ASSERT_FALSE(rows.empty()) << "no exit-code table in " << LAUNCHER_README;
    std::set<int> listed;
    std::set<int> listedAtOnce;
    const LaunchOutcome outcomes[] = {
#define LAUNCH_OUTCOME_VALUE(name, exitCode, atOnce, notice) LaunchOutcome::name,
        LAUNCH_OUTCOMES(LAUNCH_OUTCOME_VALUE)
#undef LAUNCH_OUTCOME_VALUE
    };
    for (LaunchOutcome outcome : outcomes) {
        if (outcome == LaunchOutcome::carryOn) continue;  // not an end
        const LaunchOutcomeFacts& facts = launchOutcomeFacts(outcome);
        listed.insert(facts.exitCode);
        if (facts.atOnce) listedAtOnce.insert(facts.exitCode);
    }
    std::set<int> documented;
    std::set<int> documentedAtOnce;
    for (const Row& row : rows) {
        documented.insert(row.code);
        if (row.atOnce) documentedAtOnce.insert(row.code);
    }
    EXPECT_EQ(documented, listed);
    EXPECT_EQ(documentedAtOnce, listedAtOnce);
}

TEST(ExitCodes, EveryFailureThatShowsANoticeSaysWhichStep) {
    const LaunchOutcome outcomes[] = {
#define LAUNCH_OUTCOME_VALUE(name, exitCode, atOnce, notice) LaunchOutcome::name,
        LAUNCH_OUTCOMES(LAUNCH_OUTCOME_VALUE)
#undef LAUNCH_OUTCOME_VALUE
    };
    for (LaunchOutcome outcome : outcomes) {
        const LaunchOutcomeFacts& facts = launchOutcomeFacts(outcome);
        SCOPED_TRACE(facts.name);
        // Only an uncaught exception ends with a failure's code and no notice.
        if (facts.exitCode != 0 && outcome != LaunchOutcome::mainThrew) {
            ASSERT_NE(facts.notice, nullptr);
            const std::string notice = facts.notice;
            EXPECT_EQ(notice.back(), '.');
            EXPECT_EQ(notice.find('\n'), std::string::npos);
        }
        if (facts.exitCode == 0) {
            EXPECT_EQ(facts.notice, nullptr);
        }
    }
}

}  // namespace
