// ASK, ERR, CAPTION, SCRN and SETLINE from compiled sources.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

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

namespace qv::test {
namespace {

// MSG NOWAIT leaves a panel across the middle of the screen, its text centred, while the
// program goes on; the next REDSP takes it away.
TEST(ScreenMessages, MsgNowaitStaysOnTheScreenUntilRedsp) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> rows14to17;
    };
    const std::string centred = std::string(31, ' ') + "Saving the orders";
    const Case cases[] = {
        {"MSGSTAY", "MSG \"Saving the orders\" NOWAIT\n", {"", centred, "", ""}},
        {"MSGWRAP", "DEFINE M TYPE A SIZE 40\nM = \"Saving the orders\" + CHR(13) + CHR(10) + \"please wait\"\nMSG M NOWAIT\n",
         {"", centred, std::string(34, ' ') + "please wait", ""}},
        {"MSGGONE", "MSG \"Saving the orders\" NOWAIT\nREDSP\n", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        Installation inst;
        const ScreenRun run = screenOf(inst, c.name, "WINDOW AT 1,1 LEN 3 WDT 20\n" + c.body + "QUIT\n");
        ASSERT_EQ(run.result.exitCode, 0) << c.name << run.describe();
        EXPECT_EQ(rows(run, 14, 17), c.rows14to17) << c.name << run.describe();
        EXPECT_NE(run.result.out.find("Saving the orders"), std::string::npos) << c.name << run.describe();
    }
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// WHELP starts the help file's viewer with an argument vector: HH.EXE (from the path) for a
// compiled help file with a topic or a context, xphlp32.exe (current directory) for an old
// one; a missing viewer shows nothing and the program goes on.
TEST(ScreenHelp, WhelpStartsTheViewerOfTheHelpFilesKind) {
    struct Case {
        const char* name;
        std::string command;
        const char* viewer;   // the script that stands in for the viewer; nullptr: none there
        std::vector<std::string> args;   // with FILE for the help file's path
    };
    const Case cases[] = {
        {"WHTOPIC", "WHELP \"help.chm\" TOPIC \"orders\"", "bin/HH.EXE", {"FILE::/orders.htm"}},
        {"WHCTX", "WHELP \"HELP.CHM\" CONTEXT 12", "bin/HH.EXE", {"-mapid", "12", "FILE"}},
        {"WHOLD", "WHELP \"HELP.HLP\" TOPIC \"Orders\"", "xphlp32.exe", {"-k", "Orders", "FILE"}},
        {"WHNONE", "WHELP \"HELP.HLP\" TOPIC \"Orders\"", nullptr, {}},
    };
    for (const Case& c : cases) {
        Installation inst;
        for (const char* f : {"HELP.CHM", "HELP.HLP"}) std::ofstream(inst.path(f)) << "help";
        std::filesystem::create_directories(inst.path("bin"));
        const std::string helpFile = inst.path(c.command.find("HLP") != std::string::npos ? "HELP.HLP" : "HELP.CHM").string();
        std::filesystem::path script;
        if (c.viewer) {
            script = inst.path(c.viewer);
            std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        ASSERT_EQ(inst.compile(c.name, "TRACE START \"WH.LOG\"\n" + c.command + "\nTRACE WRITE \"goes on\"\nTRACE STOP\nQUIT\n")
                      .exitCode, 0) << c.name;
        ProcessOptions o;
        o.env["PATH"] = inst.path("bin").string() + ":" + std::getenv("PATH");
        const ProcessResult r = inst.run(std::string(c.name) + ".RUN", {}, o);
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err;
        EXPECT_EQ(inst.logLines("WH.LOG"), std::vector<std::string>{"goes on"}) << c.name;
        if (!c.viewer) continue;
        const std::filesystem::path argsFile = script.string() + ".args";
        for (int i = 0; i < 1500 && !std::filesystem::exists(argsFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(argsFile);
        std::vector<std::string> got;
        for (std::string l; std::getline(in, l);) got.push_back(l);
        std::vector<std::string> want;
        for (std::string a : c.args) {
            if (const auto at = a.find("FILE"); at != std::string::npos) a.replace(at, 4, helpFile);
            want.push_back(a);
        }
        EXPECT_EQ(got, want) << c.name << r.err;
    }
}

}  // namespace
}  // namespace qv::test
