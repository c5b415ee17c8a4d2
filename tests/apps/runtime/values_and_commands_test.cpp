// Programs a user writes, compiled and run by the real programs: operands read through the
// value layer, commands accepted and ignored, the mail and FTP logs, and commands this run
// time does not have yet.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const std::vector<std::string> expected{"after the ignored commands",
                                            "*** ERROR *** Unable to create E-mail log file: NODIR/MAIL.LOG", "logs done"};
    EXPECT_EQ(inst.logLines("IGNORED.LOG"), expected);
    EXPECT_TRUE(std::filesystem::exists(inst.path("MAIL.LOG")));
    EXPECT_TRUE(std::filesystem::exists(inst.path("FTP.LOG")));
    EXPECT_NE(r.err.find("Unable to create E-mail log file: NODIR/MAIL.LOG"), std::string::npos) << r.err;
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
