// The functions on called programs and on the run time's programs, from compiled programs
// run by qv7runtime without windows.
#include "platform/files/whole_file.h"
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

// Trace lines with runs of blanks as one (numbers joined to texts keep their display width).
std::vector<std::string> squeezed(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        std::string out;
        for (char c : line)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        line = out;
    }
    return lines;
}

class ProgramFunctions : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

// A library of routines loaded beside the running program: its start routine runs once at
// the load, its labels and functions are called by reference, and it removes itself from
// inside one of its own routines, which still finishes on its own storage.
TEST_F(ProgramFunctions, CalledProgramsAreLoadedCalledFoundAndRemoved) {
    write("LIB.SRC", R"(#FORCERWN
DEFINE A, B, P, HITS TYPE R
DEFINE OK TYPE L
DEFINE T TYPE A SIZE 40
START:
TRACE WRITE "lib started"
RET
HELLO:
HITS = HITS + 1
T = "hello " + HITS
TRACE WRITE T
RET
FUNC TWICE(A, B)
RET A * 2 + B
FUNC DROP(P)
OK = REMOVE_PRG(P)
IF OK
  TRACE WRITE "removed while running"
ENDIF
HITS = HITS + 100
T = "still running " + HITS
TRACE WRITE T
RET 5
)");
    write("QUIET.SRC", R"(#FORCERWN
HELLO:
TRACE WRITE "quiet hello"
RET
BYE:
QUIT
RET
)");
    write("MAIN.SRC", R"(#FORCERWN
DEFINE REF, OTHER, N TYPE R
DEFINE OK TYPE L
DEFINE T TYPE A SIZE 60
START:
TRACE START "LOADED.LOG"
REF = LOAD_PRG("LIB")
IF REF <> 0
  TRACE WRITE "loaded"
ENDIF
N = IS_PRG_LOADED("lib")
IF N = REF
  TRACE WRITE "found by name"
ENDIF
OK = CALL_PRG(REF, "HELLO")
OK = CALL_PRG(REF, "hello")
IF OK
  TRACE WRITE "called"
ENDIF
N = TLLFC(REF, "TWICE", 5, 1)
T = "twice " + N
TRACE WRITE T
OK = CALL_PRG(REF, "NOSUCH")
IF .NOT. OK
  TRACE WRITE "no such label"
ENDIF
OK = TLLFC(REF, "NOSUCH")
IF .NOT. OK
  TRACE WRITE "no such routine"
ENDIF
N = TLLFC(REF, "DROP", REF)
T = "dropped " + N
TRACE WRITE T
N = IS_PRG_LOADED("LIB")
T = "after remove " + N
TRACE WRITE T
OK = CALL_PRG(REF, "HELLO")
TRACE WRITE "dead reference not called"
OTHER = LOAD_PRG("QUIET")
OK = CALL_PRG(OTHER, "HELLO")
N = LOAD_PRG("MISSING")
T = "missing " + N
TRACE WRITE T
OK = REMOVE_PRG(OTHER + 1000)
IF .NOT. OK
  TRACE WRITE "unknown reference refused"
ENDIF
OK = LOAD_PRG("QUIET")
OK = CALL_PRG(OTHER, "BYE")
N = IS_PRG_LOADED("QUIET")
IF N <> OTHER
  TRACE WRITE "quit ends a called program"
ENDIF
OK = REMOVE_PRG(0)
N = IS_PRG_LOADED("QUIET")
T = "all removed " + N
TRACE WRITE T
N = GET_PROGCOUNT()
T = "programs " + N
TRACE WRITE T
OK = TLLFC(0, "TWICE")
QUIT
RET
)");
    ASSERT_EQ(compile("LIB.SRC"), 0);
    ASSERT_EQ(compile("QUIET.SRC"), 0);
    ASSERT_EQ(compile("MAIN.SRC"), 0);
    const auto r = run("MAIN.RWN");
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    const std::vector<std::string> expected = {
        "lib started",  "loaded",        "found by name",        "hello 1",          "hello 2",
        "called",       "twice 11",      "no such label",        "no such routine",  "removed while running",
        "still running 102", "dropped 5", "after remove 0",      "dead reference not called", "quiet hello",
        "missing 0",    "unknown reference refused", "quit ends a called program", "all removed 0", "programs 1"};
    EXPECT_EQ(squeezed(test::traceLines(app() / "LOADED.LOG")), expected) << r.err;
    EXPECT_NE(r.err.find("The TLL handle was 0 so the routine was not loaded correctly"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::ui
