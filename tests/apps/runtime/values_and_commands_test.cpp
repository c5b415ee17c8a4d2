// Programs a user writes, compiled and run by the real programs: operands read through the
// value layer, commands accepted and ignored, the mail and FTP logs, and commands this run
// time does not have yet.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

TEST(RunTimeValues, OperandsAreReadThroughTheValueLayer) {
    Installation inst;
    const auto r = inst.compileAndRun("VALUES", R"(DEFINE NV TYPE N SIZE 6 DEC 2
DEFINE NI TYPE N SIZE 8 DEC 2 INIT 12.5
DEFINE NS TYPE N SIZE 6 DEC 1
DEFINE K, R, CNT TYPE R
DEFINE I, J TYPE I
TRACE START "VALUES.LOG"
NV = 123.46
TRACE WRITE NV
TRACE WRITE NI
NS = 3.5
CNT = 0
FOR(K;1;NS;1)
  INC CNT
NEXT
TRACE WRITE CNT
* Logical reading takes the lowest byte: 256 is false, 257 true.
R = 256
IF R
  TRACE WRITE "256 TRUE"
ELSE
  TRACE WRITE "256 FALSE"
ENDIF
R = 257
IF R
  TRACE WRITE "257 TRUE"
ENDIF
* A short integer is signed while FOR reads its operands.
CNT = 0
FOR(I;-1;1;1)
  INC CNT
NEXT
TRACE WRITE CNT
J = -1
CNT = 0
FOR(I;1;J;-1)
  INC CNT
NEXT
TRACE WRITE CNT
TRACE STOP
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const std::vector<std::string> expected{"123.46", "12.50", "4", "256 FALSE", "257 TRUE", "3", "3"};
    EXPECT_EQ(inst.logLines("VALUES.LOG"), expected);
}

// Numbers stored into alpha fields keep their digits: the number's text is right-aligned in
// its own width, and a shorter field loses the blanks before the digits first. STR with a size
// gives the text in that width.
TEST(RunTimeValues, NumbersIntoAlphaFieldsKeepTheirDigits) {
    Installation inst;
    const auto r = inst.compileAndRun("NUMTEXT", R"(DEFINE I, K TYPE R
DEFINE J TYPE I
DEFINE N TYPE N SIZE 8 DEC 2
DEFINE CUSTNO TYPE A SIZE 6
DEFINE SHORT TYPE A SIZE 3
DEFINE WIDE TYPE A SIZE 12
DEFINE S TYPE A SIZE 4
I = 12345
CUSTNO = I
? "[", CUSTNO, "]"
I = 42
SHORT = I
? "[", SHORT, "]"
WIDE = I
? "[", WIDE, "]"
J = 7
SHORT = J
? "[", SHORT, "]"
N = 3.5
CUSTNO = N
? "[", CUSTNO, "]"
I = -12
SHORT = I
? "[", SHORT, "]"
FOR(K;1;3;1)
  S = STR(K, 4)
  ? "[", S, "]"
NEXT
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "[ 12345]\n[ 42]\n[        42  ]\n[  7]\n[  3.50]\n[-12]\n[   1]\n[   2]\n[   3]\n");
}

// A text field never assigned holds blanks in both program styles: joined, shown and
// compared it is its size in blanks (an array's elements too), while a field with an initial
// value starts with it.
TEST(RunTimeValues, ANeverAssignedTextFieldHoldsBlanks) {
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "Windows style" : "old style");
        Installation inst;
        const std::string body = R"(DEFINE U TYPE A SIZE 5
DEFINE ARR TYPE A SIZE 3 ARRAY 2
DEFINE GIVEN TYPE A SIZE 4 INIT "ab"
DEFINE T TYPE A SIZE 20
T = "[" + U + "]"
? T
T = "[" + ARR[2] + "]"
? T
T = "[" + GIVEN + "]"
? T
IF U = "     "
  ? "equal to blanks"
ENDIF
QUIT
)";
        const auto r = windows ? [&] {
            const auto compiled = inst.compile("NEVER", "#FORCERWN\nSTART:\n" + body + "RET\n");
            return compiled.exitCode == 0 ? inst.run("NEVER.RWN") : compiled;
        }()
                               : inst.compileAndRun("NEVER", body);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        // An old-style program shows T in its display width.
        std::string shown;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            line.erase(line.find_last_not_of(' ') + 1);
            shown += line + "\n";
        }
        EXPECT_EQ(shown, "[     ]\n[   ]\n[ab  ]\nequal to blanks\n") << r.err;
    }
}

// A message whose text has an insert mark, raised where there is nothing to insert, shows
// without the mark.
TEST(RunTimeMessages, AMessageWithoutItsInsertShowsNoMark) {
    Installation inst;
    const auto r = inst.compileAndRun("NOINSERT", R"(DEFINE ARR TYPE R ARRAY 3
DEFINE X TYPE R
X = AEV(ARR, 9)
QUIT
)");
    EXPECT_NE(r.err.find("The array element number is out of range."), std::string::npos) << describe(r);
    EXPECT_EQ(r.err.find('@'), std::string::npos) << r.err;
}

// A warning's insert takes the place of its bare mark and keeps the blank after it.
TEST(RunTimeMessages, AWarningsInsertKeepsTheWordsAroundIt) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    std::filesystem::remove(inst.path("CLIENTS.DBF"));
    const auto r = inst.compileAndRun("OPENLOST", R"(DEFINE H TYPE R
OPENV "CLIENTS.DBF" FNUM H
? "after"
QUIT
)");
    EXPECT_EQ(r.out, "after\n") << describe(r);
    // "The file CLIENTS.DBF - <status> could not be opened."
    const std::string head = "] The file CLIENTS.DBF - ";
    const auto at = r.err.find(head);
    ASSERT_NE(at, std::string::npos) << r.err;
    const auto after = r.err.find_first_not_of("-0123456789", at + head.size());
    EXPECT_GT(after, at + head.size()) << r.err;
    EXPECT_EQ(r.err.compare(after, 21, " could not be opened."), 0) << r.err;
}

// What escapes a command (here the thread that would reap a started process cannot start) ends
// the program with a fatal message that names it, in the trace too, and a failed exit status.
TEST(RunTimeMessages, AnErrorEscapingACommandIsReportedAndEndsTheProgram) {
    Installation inst;
    ASSERT_EQ(inst.compile("ESCAPES", R"(DEFINE REC TYPE A SIZE 4
DEFINE H, N TYPE R
TRACE START "ESCAPES.LOG"
? "before"
OPENV "NOTHREAD.FLG" TYPE X SIZE 4 BUFF REC FNUM H
REC = "flag"
SAVE @H NOCNF
CLOSE @H
N = EXEC_TOP_WAIT("/bin/sleep 3", 0)
? "not reached"
QUIT
)").exitCode,
              0);
    ProcessOptions o;
    o.env["LD_PRELOAD"] = FAIL_THREAD_START_LIB;
    // The sanitizer runtime is linked into the program; the preloaded library comes first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    o.env["QV_NO_THREADS_FLAG"] = inst.path("NOTHREAD.FLG").string();
    const auto r = inst.run("ESCAPES.RUN", {}, o);
    EXPECT_EQ(r.out, "before\n") << describe(r);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const std::string shown = "An error occurred while running the program ";
    EXPECT_NE(r.err.find("[Fatal Error] " + shown), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ESCAPES.RUN: "), std::string::npos) << r.err;
    bool traced = false;
    for (const auto& line : inst.logLines("ESCAPES.LOG")) traced = traced || line.find(shown) != std::string::npos;
    EXPECT_TRUE(traced);
}

// A program compiled with --debug (debug words after every command's operands, left out of
// the header's spec size) loads, runs its expression temporaries and names the source line of
// a message.
TEST(RunTimeValues, ADebugProgramRunsAndNamesItsLines) {
    Installation inst;
    ASSERT_EQ(inst.compile("DEBUGGED", "DEFINE X TYPE R\nX = 1 + 2\n? \"X is \", X\nX = AEV(X, 9)\nQUIT\n", {"--debug"})
                  .exitCode,
              0);
    const auto r = inst.run("DEBUGGED.RUN");
    EXPECT_EQ(r.out, "X is          3\n") << describe(r);
    EXPECT_NE(r.err.find("File: DEBUGGED.SRC Line: 4] The array element number is out of range."), std::string::npos)
        << r.err;
}

TEST(RunTimeCommands, IgnoredCommandsRunOnAndLogsStartAndStop) {
    Installation inst;
    const auto r = inst.compileAndRun("IGNORED", R"(TRACE START "IGNORED.LOG"
INT 5
LIST
DISPM
TRACE WRITE "after the ignored commands"
EMAILTRACE START "MAIL.LOG"
FTPTRACE START "FTP.LOG"
EMAILTRACE STOP
FTPTRACE STOP
EMAILTRACE START "NODIR/MAIL.LOG"
TRACE WRITE "logs done"
TRACE STOP
QUIT
)");
    // The log that could not be made is a warning.
    ASSERT_EQ(r.exitCode, 3) << describe(r);
    const std::vector<std::string> expected{"after the ignored commands",
                                            "*** ERROR *** Unable to create E-mail log file: NODIR/MAIL.LOG", "logs done"};
    EXPECT_EQ(inst.logLines("IGNORED.LOG"), expected);
    EXPECT_TRUE(std::filesystem::exists(inst.path("MAIL.LOG")));
    EXPECT_TRUE(std::filesystem::exists(inst.path("FTP.LOG")));
    EXPECT_NE(r.err.find("Unable to create E-mail log file: NODIR/MAIL.LOG"), std::string::npos) << r.err;
}

// The other commands older programs carry: each is traced as run, does nothing and the
// program goes on to the next line.
TEST(RunTimeCommands, TheOtherIgnoredCommandsRunOn) {
    struct Case {
        const char* keyword;
        const char* line;
    };
    const Case cases[] = {
        {"REMOUNT", "REMOUNT SCR1"},
        {"AUTO_RUN", "AUTO_RUN N DELAY 5 RECORD"},
        {"MEM_PTR", "MEM_PTR N START 1 SIZE 2 VAL 3 OCCURS 1 TIMES 1 DO S"},
        {"MEM_SPC", "MEM_SPC N START 1 STOP 2 NCHR 3 DO S"},
        {"PORT", "PORT N FLD S IN"},
        {"INIT_REGION", "INIT_REGION S"},
        {"MARK_REGION", "MARK_REGION S TAG N"},
        {"NO_PRINT_FLD", "NO_PRINT_FLD S"},
    };
    std::string source = "DEFINE N TYPE R\nDEFINE S TYPE A SIZE 10\nN = 4\nS = \"kept\"\nTRACE START \"IGNORED8.LOG\"\n";
    for (const Case& c : cases) source += std::string(c.line) + "\nTRACE WRITE \"after " + c.keyword + "\"\n";
    source += "TRACE WRITE S\nTRACE WRITE N\nTRACE STOP\nQUIT\n\\S SCR1\n-\nHello\n\\\\\n";
    Installation inst;
    const auto r = inst.compileAndRun("IGNORED8", source);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.err.find("Invalid command number"), std::string::npos) << r.err;
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(std::string("after ") + c.keyword);
    expected.push_back("kept");
    expected.push_back("4");
    EXPECT_EQ(inst.logLines("IGNORED8.LOG"), expected);
    // Each line was compiled into its own command, which the trace names.
    std::ifstream in(inst.path("IGNORED8.LOG"));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Case& c : cases)
        EXPECT_NE(log.find(std::string(" ") + c.keyword + " PrgLineNum"), std::string::npos) << c.keyword;
}

// A field placed over storage that its owner then lets go of (ALLOC anew, REDEF over
// itself) keeps that storage: it reads what was there, never freed storage or another
// field's, in every pass of a loop.
TEST(RunTimeCommands, RedefOverStorageItsOwnerLetsGoKeepsIt) {
    Installation inst;
    const auto r = inst.compileAndRun("REDEFLOC", R"(DEFINE WHOLE TYPE A SIZE 12
DEFINE PART TYPE A SIZE 2
DEFINE I, N TYPE R
DEFINE OUT TYPE A SIZE 20
TRACE START "REDEF.LOG"
ALLOC WHOLE TYPE "A" SIZE 12
WHOLE = "ABCDEFGHIJKL"
ALLOC N TYPE "R"
N = 7
I = 0
WHILE I < 2
  REDEF PART SIZE 2 LOC WHOLE
  ALLOC WHOLE TYPE "A" SIZE 12
  WHOLE = "abcdefghijkl"
  OUT = OUT - PART
  REDEF N LOC N
  N = N + 1
  I = I + 1
ENDW
TRACE WRITE OUT
TRACE WRITE N
TRACE STOP
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("REDEF.LOG"), (std::vector<std::string>{"ABab", "9"})) << r.err;
    EXPECT_EQ(r.err.find("REDEF"), std::string::npos) << r.err;
}

TEST(RunTimeCommands, ACommandNotBuiltYetNamesItself) {
    Installation inst;
    const auto r = inst.compileAndRun("NOTYET", R"(TRACE START "NOTYET.LOG"
WMOUNT "ORDERS"
TRACE WRITE "not reached"
TRACE STOP
QUIT
)");
    EXPECT_NE(r.err.find("The command WMOUNT (number 208) is not available in this run time yet"), std::string::npos)
        << describe(r);
    const auto lines = inst.logLines("NOTYET.LOG");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("*** ERROR *** The command WMOUNT (number 208)", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// A fatal error ends the application: the run unwinds and the process exits with a failure
// status, never by a signal; a good run exits 0 and a missing program 1.
TEST(RunTimeExit, StatusesOfAGoodRunAFatalErrorAndAMissingProgram) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto good = inst.compileAndRun("GOOD", "DEFINE X TYPE R\nX = 1\nQUIT\n");
    EXPECT_EQ(good.exitCode, 0) << good.err;

    const auto fatal = inst.compileAndRun("FATAL", R"(DEFINE X TYPE A SIZE 30
X = CUSTNAME
QUIT
)");
    EXPECT_EQ(fatal.signal, 0) << fatal.err;
    EXPECT_EQ(fatal.exitCode, 1) << fatal.err;
    EXPECT_NE(fatal.err.find("CUSTNAME"), std::string::npos) << fatal.err;
    EXPECT_EQ(fatal.err.find("runtime error"), std::string::npos) << fatal.err;
    EXPECT_EQ(fatal.err.find("AddressSanitizer"), std::string::npos) << fatal.err;

    const auto missing = inst.run("NOSUCH.RUN");
    EXPECT_EQ(missing.exitCode, 1) << missing.err;
    EXPECT_NE(missing.err.find("NOSUCH.RUN"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// A call NAME(...) runs a built-in function of that name and a statement NAME runs a command
// of that name, so a FUNC or CMD named so could never run: its head is refused at its line.
// Named after a word of the other kind, a routine is reached by its own form of call.
TEST(RoutineNames, ARoutineItsCallsCannotReachIsRefusedAtItsHead) {
    Installation inst;
    const auto refused = inst.compile("SHADOWS", "DEFINE X TYPE I\n"
                                                 "X = EDIT()\n"
                                                 "SAY\n"
                                                 "QUIT\n"
                                                 "FUNC EDIT(X)\n"
                                                 "RET 7\n"
                                                 "CMD SAY\n"
                                                 "RET\n",
                                      {"--gnu-errors"});
    EXPECT_EQ(refused.exitCode, 1) << describe(refused);
    EXPECT_NE(refused.err.find("SHADOWS.SRC:5: error: A FUNC cannot have the name of a built-in function, whose "
                               "calls would run the function instead: EDIT"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("SHADOWS.SRC:7: error: A CMD cannot have the name of a command, whose calls would "
                               "run the command instead: SAY"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(inst.path("SHADOWS.RUN")));

    const auto ran = inst.compileAndRun("CROSSED", "DEFINE X TYPE I\n"
                                                   "TRACE START \"CROSSED.LOG\"\n"
                                                   "X = SAY()\n"
                                                   "TRACE WRITE X\n"
                                                   "EDIT\n"
                                                   "TRACE STOP\n"
                                                   "QUIT\n"
                                                   "FUNC SAY\n"
                                                   "TRACE WRITE \"in SAY\"\n"
                                                   "RET 7\n"
                                                   "CMD EDIT\n"
                                                   "TRACE WRITE \"in EDIT\"\n"
                                                   "RET\n");
    ASSERT_EQ(ran.exitCode, 0) << describe(ran);
    EXPECT_EQ(inst.logLines("CROSSED.LOG"), (std::vector<std::string>{"in SAY", "7", "in EDIT"}));
}

}  // namespace
}  // namespace qv::test
