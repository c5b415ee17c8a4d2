// RESET_FIELD through qv7runtime on compiled programs: a field takes the definition and the
// value of a field of the same name in a loaded program, and keeps them after that program
// is removed.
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

}  // namespace
}  // namespace qv::ui
