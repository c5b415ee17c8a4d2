// ASK, ERR, CAPTION, SCRN and SETLINE from compiled sources.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A question nobody can answer takes its first button; a scripted answer is taken as given.
TEST(ScreenQuestions, AskSetsTheAnswerTheAskFunctionReads) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "ASK", R"(DEFINE R TYPE A SIZE 3
DEFINE K TYPE I
TRACE START "ASK.LOG"
ASK "Go on?" USE "O" CAPTION "Question"
R = "no"
IF ASK()
R = "yes"
ENDIF
TRACE WRITE R
K = INKEY("W")
ASK "Again?"
R = "no"
IF ASK()
R = "yes"
ENDIF
TRACE WRITE R
TRACE STOP
QUIT
)", {"key F5", "answer no"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("ASK.LOG"), (std::vector<std::string>{"yes", "no"})) << run.describe();
    EXPECT_NE(run.result.err.find("[Question] Go on?"), std::string::npos) << run.describe();
    EXPECT_EQ(run.result.err.find("Again?"), std::string::npos) << run.describe();
}

TEST(ScreenCaption, DontChangeFreezesTheCaptionForTheProcess) {
    Installation inst;
    const ScreenRun plain = screenOf(inst, "CAP1", "CAPTION \"Orders\"\nWINDOW AT 1,1 LEN 3 WDT 5\nQUIT\n");
    ASSERT_EQ(plain.result.exitCode, 0) << plain.describe();
    EXPECT_EQ(plain.caption, "Orders");
    const ScreenRun frozen =
        screenOf(inst, "CAP2", "CAPTION \"A\" DONTCHANGE\nCAPTION \"B\"\nWINDOW AT 1,1 LEN 3 WDT 5\nQUIT\n");
    ASSERT_EQ(frozen.result.exitCode, 0) << frozen.describe();
    EXPECT_EQ(frozen.caption, "A");
}

TEST(ScreenLines, SetlineFillsTheFieldWithZerosThenTheValuesThatFit) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "SETLINE", R"(DEFINE L TYPE A SIZE 6
DEFINE S TYPE A SIZE 2
TRACE START "SETLINE.LOG"
S = "cd"
SETLINE L WITH "ab", S
TRACE WRITE L
SETLINE L WITH "abcd", S, "e"
TRACE WRITE L
TRACE STOP
QUIT
)");
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("SETLINE.LOG"),
              (std::vector<std::string>{std::string("abcd\0\0", 6), std::string(6, '\0')}))
        << run.describe();
}

// With the screen locked, fields keep what they showed until the refresh.
TEST(ScreenLocking, ScrnLKeepsFieldsUntilScrnR) {
    const std::string format = "\\S F\n-\nName:\n\\FIELDS\n" + screenFieldLine("NAME", 7, 1) + "\n\\\\\n";
    const std::string head = "DEFINE NAME TYPE A SIZE 8\nNAME = \"Old\"\nMOUNT F TYPE S\nSCRN L\nNAME = \"New\"\n";
    Installation inst;
    const ScreenRun locked = screenOf(inst, "SCRNL", head + "QUIT\n" + format);
    ASSERT_EQ(locked.result.exitCode, 0) << locked.describe();
    EXPECT_EQ(rows(locked, 1, 1), std::vector<std::string>{"Name: Old"}) << locked.describe();
    const ScreenRun refreshed = screenOf(inst, "SCRNR", head + "SCRN R\nQUIT\n" + format);
    ASSERT_EQ(refreshed.result.exitCode, 0) << refreshed.describe();
    EXPECT_EQ(rows(refreshed, 1, 1), std::vector<std::string>{"Name: New"}) << refreshed.describe();
}

// ERR shows the text in an error box and NUM becomes the error number PERR reads.
TEST(ScreenErrors, ErrShowsTheTextAndSetsTheErrorNumber) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "ERR", R"(DEFINE N TYPE I
DEFINE M TYPE A SIZE 20
TRACE START "ERR.LOG"
M = "Disk is full"
ERR M NUM 7
N = PERR()
TRACE WRITE N
TRACE STOP
QUIT
)");
    EXPECT_NE(run.result.err.find("[Error] Disk is full"), std::string::npos) << run.describe();
    const auto log = inst.logLines("ERR.LOG");
    ASSERT_FALSE(log.empty()) << run.describe();
    EXPECT_EQ(log.back(), "7") << run.describe();
}

}  // namespace
}  // namespace qv::test
