// Fields taken from another program through qv7runtime on compiled programs: RESET_FIELD
// takes the definition and value of a loaded program's field and keeps them after that
// program is removed; a chained program's RESET fields work on copies of the caller's.
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> squeezed(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        std::string out;
        for (char c : line)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        line = out;
    }
    return lines;
}

TEST(ResetField, AFieldTakesTheLoadedProgramsFieldAndOutlivesIt) {
    test::TempDir dir;
    const fs::path app = dir.path();
    std::string error;
    ASSERT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, "[Setup]\r\nDataDictPath=DICT\r\n",
                              {{"LIB.SRC", R"(#FORCERWN
DEFINE SHARED TYPE A SIZE 20
DEFINE AMOUNT TYPE N SIZE 8 DEC 2
DEFINE LIST TYPE R ARRAY 3
DEFINE FP TYPE F
START:
SHARED = "from the library"
AMOUNT = 12.75
LIST[1] = 7
LIST[3] = 9
RET
)"},
                               {"MAIN.SRC", R"(#FORCERWN
DEFINE REF, N TYPE R
DEFINE OK TYPE L
DEFINE SHARED TYPE A SIZE 4
DEFINE AMOUNT TYPE R
DEFINE LIST TYPE R ARRAY 3
DEFINE FP TYPE F
DEFINE NAME TYPE A SIZE 10
DEFINE T TYPE A SIZE 60
START:
TRACE START "RESET.LOG"
REF = LOAD_PRG("lib")
OK = RESET_FIELD("shared", "lib")
T = "shared " + OK + " [" - SHARED - "]"
TRACE WRITE T
NAME = "amount"
OK = RESET_FIELD(NAME, "LIB.RWN")
T = "amount " + OK + " " + AMOUNT
TRACE WRITE T
OK = RESET_FIELD("LIST", "LIB")
N = LIST[1] + LIST[3]
T = "list " + OK + " " + N
TRACE WRITE T
OK = RESET_FIELD("MISSING", "LIB")
T = "no such field " + OK
TRACE WRITE T
OK = RESET_FIELD("SHARED", "NOPRG")
T = "no such program " + OK
TRACE WRITE T
OK = RESET_FIELD("FP", "LIB")
T = "reference " + OK
TRACE WRITE T
OK = REMOVE_PRG(REF)
SHARED = "changed after the library went"
T = "after removal [" - SHARED - "] " + AMOUNT
TRACE WRITE T
QUIT
RET
)"}},
                              QVCOMPILE_EXE, error))
        << error;
    const auto r = test::runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:MAIN.RWN"}, app);
    EXPECT_EQ(r.status, 0) << r.err;
    // The field takes the library's size (20, not 4), type and decimals (N 8.2 where it was an
    // R) and every element of an array; an operand reference is not taken.
    EXPECT_EQ(squeezed(test::traceLines(app / "RESET.LOG")),
              (std::vector<std::string>{"shared .T. [from the library]", "amount .T. 12.75", "list .T. 16",
                                        "no such field .F.", "no such program .F.", "reference .F.",
                                        "after removal [changed after the li] 12.75"}))
        << r.err;
}

// A chained program's RESET fields start with the caller's values and hand theirs back when
// it ends; a program it loads keeps its own copy after the chained program is gone (and
// another program has had storage since), and a field the caller lacks keeps its own
// initial value.
TEST(ResetField, ChainedProgramsCopyTheCallersFieldsAndHandThemBack) {
    test::TempDir dir;
    const fs::path app = dir.path();
    std::string error;
    ASSERT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, "[Setup]\r\nDataDictPath=DICT\r\n",
                              {{"LIB.SRC", R"(#FORCERWN
DEFINE S TYPE A SIZE 20 RESET
START:
RET
SHOW:
TRACE WRITE S
RET
)"},
                               {"SUB.SRC", R"(DEFINE S TYPE A SIZE 20 RESET
DEFINE N TYPE R RESET
DEFINE OWN TYPE A SIZE 8 RESET INIT "own"
DEFINE REF TYPE R
TRACE WRITE S
TRACE WRITE OWN
S = "from sub"
REF = LOAD_PRG("LIB")
S = "changed by sub"
N = N + 1
QUIT
)"},
                               {"OTHER.SRC", R"(DEFINE X TYPE A SIZE 20
X = "other data"
QUIT
)"},
                               {"MAIN.SRC", R"(DEFINE S TYPE A SIZE 20
DEFINE N, REF TYPE R
DEFINE OK TYPE L
DEFINE T TYPE A SIZE 20
TRACE START "CHAIN.LOG"
S = "from main"
N = 5
CHAIN "SUB"
TRACE WRITE S
T = "n " + N
TRACE WRITE T
CHAIN "OTHER"
REF = IS_PRG_LOADED("LIB")
OK = CALL_PRG(REF, "SHOW")
IF OK
  TRACE WRITE "shown"
ENDIF
TRACE STOP
QUIT
)"}},
                              QVCOMPILE_EXE, error))
        << error;
    const auto r = test::runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:MAIN.RUN"}, app);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(squeezed(test::traceLines(app / "CHAIN.LOG")),
              (std::vector<std::string>{"from main", "own", "changed by sub", "n 6", "from sub", "shown"}))
        << r.err;
}

}  // namespace
}  // namespace qv::ui
