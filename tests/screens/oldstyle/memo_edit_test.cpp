// EDIT from compiled sources: the field edited as a memo in the active window, F10 (or its
// button) saves it followed by a zero byte, ESC leaves it as it was.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::test {
namespace {

struct MemoCase {
    const char* name;
    int size;
    std::vector<std::string> keys;
    std::vector<std::string> log;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.name; }

class MemoEdit : public ::testing::TestWithParam<MemoCase> {};

TEST_P(MemoEdit, SavesWithF10AndLeavesWithEsc) {
    const MemoCase& c = GetParam();
    Installation inst;
    const std::string source = "DEFINE MEMO TYPE A SIZE " + std::to_string(c.size) + "\nDEFINE OK TYPE L\n" + R"(TRACE START "MEMO.LOG"
MEMO = "old text  "
OK = EDIT(MEMO)
IF OK
  TRACE WRITE "saved"
ELSE
  TRACE WRITE "left"
ENDIF
TRACE WRITE MEMO
TRACE STOP
QUIT
)";
    const ScreenRun run = screenOf(inst, c.name, source, c.keys);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    // The saved text ends at its zero byte, which the trace writes with it.
    std::vector<std::string> log = inst.logLines("MEMO.LOG");
    for (std::string& line : log) line = line.substr(0, line.find('\0'));
    EXPECT_EQ(log, c.log) << run.describe();
    // The window shows what it showed before the memo, and the memo's buttons are gone.
    for (const std::string& row : run.text) EXPECT_EQ(row.find("F10 To Save Memo"), std::string::npos) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Keys, MemoEdit, ::testing::Values(
    // Typing goes on at the end of the text (its trailing blanks cut); Enter breaks the line.
    MemoCase{"SAVED", 40, {"type more", "key ENTER", "type two", "key F10"}, {"saved", "old textmore", "two"}},
    MemoCase{"LEFT", 40, {"type xyz", "key ESC"}, {"left", "old text"}},
    // Up and Down move to the line above or below at the same column.
    MemoCase{"UP", 40, {"key ENTER", "type two", "key UP", "type X", "key F10"}, {"saved", "oldX text", "two"}},
    MemoCase{"DOWN", 40, {"key ENTER", "type two", "key UP", "key DOWN", "type Y", "key F10"},
             {"saved", "old text", "twoY"}},
    // The save button at the memo's bottom left acts as F10.
    MemoCase{"BUTTON", 40, {"type !", "click 3,30"}, {"saved", "old text!"}},
    // The field keeps one place for the zero byte: a text of size - 1 at most.
    MemoCase{"FULL", 10, {"type abc", "key F10"}, {"saved", "old texta"}}
), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
