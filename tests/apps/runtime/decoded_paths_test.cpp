// The decoded paths of the interpreter against the generic ones, through the real programs:
// one compiled program run by qv7runtime --batch with QV7_DECODED_EXPRESSIONS and
// QV7_DECODED_COMMANDS off and on writes the same lines, and the lines a person expects.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The program compiled and run with the decoded paths off ([0]), then on ([1]); the lines of
// its log after each run.
struct EitherWay {
    ProcessResult runs[2];
    std::vector<std::string> lines[2];
};
EitherWay runEitherWay(Installation& inst, const char* name, const char* program, const std::string& log) {
    EitherWay w;
    const auto compiled = inst.compile(name, program);
    EXPECT_EQ(compiled.exitCode, 0) << describe(compiled);
    for (const int on : {0, 1}) {
        ProcessOptions o;
        o.env["QV7_DECODED_EXPRESSIONS"] = std::to_string(on);
        o.env["QV7_DECODED_COMMANDS"] = std::to_string(on);
        w.runs[on] = inst.run(std::string(name) + ".RUN", {}, o);
        w.lines[on] = inst.logLines(log);
    }
    return w;
}

// Both runs end normally and write the expected lines.
void expectLinesEitherWay(const char* name, const char* program, const std::vector<std::string>& expected) {
    Installation inst;
    const EitherWay w = runEitherWay(inst, name, program, std::string(name) + ".LOG");
    for (const int on : {0, 1}) {
        EXPECT_EQ(w.runs[on].exitCode, 0) << "decoded " << on << ": " << describe(w.runs[on]);
        EXPECT_EQ(w.lines[on], expected) << "decoded " << on;
    }
}

// Arithmetic over every numeric type (a number stored into an integer rounds), texts joined
// both ways (+ keeps the blanks of the first), comparisons, logic, the loop commands, a
// function inside a loop and assignment across types; numbers too long for their display
// size, texts cut to theirs, an integer condition.
const char* const kProgram = R"(DEFINE I, K, N, R TYPE R
DEFINE X TYPE N SIZE 12 DEC 2
DEFINE Y TYPE N SIZE 8 DEC 1
DEFINE B TYPE B
DEFINE W TYPE I
DEFINE S TYPE A SIZE 4 INIT "AB"
DEFINE T, U TYPE A SIZE 12
DEFINE L TYPE L
DEFINE Z TYPE N SIZE 6 DEC 2
DEFINE V TYPE A SIZE 3
TRACE START "PATHS.LOG"
I = 0
N = 0
X = 0
WHILE I < 50
  I = I + 1
  X = X + I * 2.5
  T = S - "X"
  IF T = "ABX"
    N = N + 1
  ENDIF
  K = MAX(I, 3) + I
ENDW
TRACE WRITE I
TRACE WRITE N
TRACE WRITE X
TRACE WRITE K
B = 250
B = B + 10
TRACE WRITE B
W = 65535
W = W + 2
TRACE WRITE W
R = 7 / 2
TRACE WRITE R
R = -7 * -3 - 1
TRACE WRITE R
Y = X / 3
TRACE WRITE Y
R = X
TRACE WRITE R
U = S + "CD"
TRACE WRITE U
U = "[" + S - "]"
TRACE WRITE U
L = (I > 10 .AND. N = 50) .OR. .NOT. (X < 1)
IF L
  TRACE WRITE "L TRUE"
ENDIF
I = 0
WHILE 1 = 1
  I = I + 1
  EXIT_IF I > 5
  LOOP_IF I = 2
  N = N * 10 + I
ENDW
TRACE WRITE N
IF "AB" < "ABC" .AND. "B" > "AZ" .AND. "A  " = "A"
  TRACE WRITE "TEXTS ORDERED"
ELSE
  TRACE WRITE "TEXTS NOT ORDERED"
ENDIF
K = 0
I = 0
WHILE I < 12
  I = I + 1
  Z = I * -10.125
  IF Z = 0 THEN K = K + 1
  IF I = 9 THEN TRACE WRITE Z
  V = U + "XYZ"
  IF I - 6
    N = N + 1
  ENDIF
ENDW
TRACE WRITE K
TRACE WRITE V
TRACE WRITE N
B = 250
W = 3
R = -2
I = 0
WHILE I < 10
  INC I
  INC B
  DEC W
  INC R
ENDW
TRACE WRITE B
TRACE WRITE W
TRACE WRITE R
TRACE STOP
QUIT
)";

TEST(DecodedPaths, ProgramWritesTheSameLinesEitherWay) {
    const std::vector<std::string> expected{"50", "50", "3187.50", "100", "4", "1", "3", "20", "1062.5", "3188",
                                            "AB  CD", "[AB]", "L TRUE", "501345", "TEXTS ORDERED", "-91.13",
                                            "3", "[AB", "501356", "4", "65529", "8"};
    expectLinesEitherWay("PATHS", kProgram, expected);
}

// Built-in functions in expressions: alone, nested, on an operator's result and with an
// operator on their result (which stays generic).
const char* const kCallsProgram = R"(DEFINE I, P, Q TYPE R
DEFINE K TYPE A SIZE 4
DEFINE U, M TYPE A SIZE 20
DEFINE S TYPE A SIZE 20 INIT "the quick brown fox"
TRACE START "CALLS.LOG"
I = 0
Q = 0
WHILE I < 12
  I = I + 1
  K = STR(I, 4)
  U = UP(S)
  M = MID(UP(TRIM(K, "L")), 1, 2) - "/" + STR(I * 2, 3)
  P = LOC("QU", U)
  Q = Q + LOC("O", U) + I
ENDW
TRACE WRITE U
TRACE WRITE M
TRACE WRITE P
TRACE WRITE Q
TRACE STOP
QUIT
)";

TEST(DecodedPaths, FunctionCallsWriteTheSameLinesEitherWay) {
    const std::vector<std::string> expected{"THE QUICK BROWN FOX", "12/ 24", "5", "234"};
    expectLinesEitherWay("CALLS", kCallsProgram, expected);
}

// FOR/NEXT both ways up and down, GOSUB and RET, a user function and operators on MOD's
// result, as a business loop has them.
const char* const kLoopsProgram = R"(DEFINE I, K, N, HITS, CNT, P TYPE R
DEFINE X TYPE N SIZE 12 DEC 2
DEFINE TOTAL TYPE N SIZE 14 DEC 2
TRACE START "LOOPS.LOG"
N = 7
FOR(I;1;20;1)
  K = MOD(I, 7) + 1
  IF MOD(I, 5) = 0 THEN INC HITS
  X = PRICE(I)
  GOSUB ADDTOTAL
NEXT
TRACE WRITE I
TRACE WRITE K
TRACE WRITE HITS
TRACE WRITE CNT
TRACE WRITE TOTAL
FOR(I;N;1;-2)
  K = K * 10 + MOD(I, 10)
NEXT
TRACE WRITE K
TRACE STOP
QUIT
ADDTOTAL:
TOTAL = TOTAL + X
INC CNT
RET
FUNC PRICE(P)
RET P * 1.25 + 3
)";

TEST(DecodedPaths, LoopsAndCallsWriteTheSameLinesEitherWay) {
    const std::vector<std::string> expected{"21", "7", "4", "20", "322.50", "77531"};
    expectLinesEitherWay("LOOPS", kLoopsProgram, expected);
}

// Operators on the texts built-in calls return, as a business loop builds a code and a name:
// a text growing from one character to three (read decoded in its longest shape so far), an
// empty one (MID past the end), calls between the steps, a call that returns a text one time
// and a number the next (which leaves the rest to the generic evaluator), a text growing over
// the loop.
const char* const kTextsProgram = R"(DEFINE I, K, HITS, N TYPE R
DEFINE CODE TYPE A SIZE 8
DEFINE NAME TYPE A SIZE 20
DEFINE T, U, V TYPE A SIZE 30
DEFINE W TYPE A SIZE 250
FOR(I;1;120;1)
  K = MOD(I, 100) + 1
  CODE = "C" - TRIM(STR(K, 4, 0), "L")
  NAME = UP("cust-") - CODE - " " + MID("ABCDEFGHIJ", MOD(I, 10) + 1, 3)
  IF LOC("C4", NAME) > 0
    INC HITS
  ENDIF
  T = MID("ABCDEFGHIJ", MOD(I, 13), 4) - "|" + TRIM(STR(MOD(I, 7), 2, 0), "L")
  U = IIF(MOD(I, 3) = 0, "X", "YZ") - "." + IIF(MOD(I, 4) = 0, I, "")
  W = W - UP(MID("abcdefghij", MOD(I, 10) + 1, 2))
  N = N + LOC(TRIM(CODE), NAME) + LOC("ZZ", W)
NEXT
V = MID(W, 1, 12) - "/"
TRACE START "TEXTS.LOG"
TRACE WRITE HITS
TRACE WRITE NAME
TRACE WRITE T
TRACE WRITE U
TRACE WRITE N
TRACE WRITE V
TRACE STOP
QUIT
)";

TEST(DecodedPaths, TextsOfCallsWriteTheSameLinesEitherWay) {
    const std::vector<std::string> expected{"12", "CUST-C21 ABC", "CDEF|1", "X.       120", "720", "BCCDDEEFFGGH/"};
    expectLinesEitherWay("TEXTS", kTextsProgram, expected);
}

// Array elements read and stored by a long field, by a literal and by a negative index
// (which names the first element) and by an operator's result, numbers, longs and texts, an
// element of one array indexing another; then a read past the end, where the expression ends
// without a message, the same way either way.
const char* const kArraysProgram = R"(DEFINE I, K, J TYPE R
DEFINE X TYPE N SIZE 12 DEC 2
DEFINE SUMS TYPE N SIZE 12 DEC 2 ARRAY 5
DEFINE CNTS TYPE R ARRAY 4
DEFINE NAMES TYPE A SIZE 3 ARRAY 3
TRACE START "ARRAYS.LOG"
NAMES[1] = "AB"
NAMES[2] = "CD"
NAMES[3] = "EFG"
FOR(I;1;23;1)
  K = MOD(I, 5) + 1
  X = I * 1.25
  SUMS[K] = SUMS[K] + X
  CNTS[MOD(I, 4) + 1] = CNTS[MOD(I, 4) + 1] + 1
  J = CNTS[2] - 4
  SUMS[J] = SUMS[J] + 0.5
  SUMS[6 - K] = SUMS[6 - K] + 0.25
  NAMES[3] = NAMES[2] - NAMES[MOD(K, 3) + 1]
NEXT
TRACE WRITE SUMS[1]
TRACE WRITE SUMS[2]
TRACE WRITE SUMS[5]
TRACE WRITE CNTS[1] * 100 + CNTS[4]
TRACE WRITE NAMES[3]
TRACE WRITE SUMS[CNTS[1]] + SUMS[3]
K = 6
X = SUMS[K] + 1
TRACE WRITE X
TRACE STOP
QUIT
)";

TEST(DecodedPaths, ArrayElementsWriteTheSameLinesEitherWay) {
    Installation inst;
    const EitherWay w = runEitherWay(inst, "ARRAYS", kArraysProgram, "ARRAYS.LOG");
    EXPECT_EQ(w.runs[1].exitCode, w.runs[0].exitCode) << describe(w.runs[1]);
    EXPECT_EQ(w.runs[1].err + w.runs[1].out, w.runs[0].err + w.runs[0].out);
    EXPECT_EQ(w.lines[1], w.lines[0]);
    ASSERT_EQ(w.runs[0].exitCode, 0) << describe(w.runs[0]);
    ASSERT_GE(w.lines[0].size(), 6u) << describe(w.runs[0]);
    EXPECT_EQ(std::vector<std::string>(w.lines[0].begin(), w.lines[0].begin() + 6),
              (std::vector<std::string>{"73.50", "71.50", "58.50", "506", "CDC", "134.7500"}));
}

// Programs whose runs with the decoded paths off and on must agree line for line and message
// for message; lines: what the log holds.
struct SameEitherWay {
    const char* name;
    const char* program;
    std::vector<std::string> lines;
};

const SameEitherWay kSameCases[] = {
    // MOD cuts its operands to whole numbers, takes a's sign and keeps 16 bits; by 0 it warns
    // (into the log too).
    {"MODS", R"(DEFINE I, K, R, Q TYPE R
DEFINE W TYPE I
DEFINE X TYPE N SIZE 10 DEC 2
TRACE START "MODS.LOG"
X = -17.75
FOR(I;1;3;1)
  K = MOD(-17, 5) + 0
  R = MOD(I - 20, 7) + 1
  Q = MOD(X, I + 1) * 10
  W = MOD(17, -5) + 0
  IF I = 3 THEN R = R + MOD(X * 4, 7.9) * 1000
NEXT
TRACE WRITE K
TRACE WRITE R
TRACE WRITE Q
TRACE WRITE W
K = MOD(I, 0) + 5
TRACE WRITE K
TRACE STOP
QUIT
)",
     {"65534", "65600534", "655350", "2",
      "*** ERROR *** The function MOD has no result for a divisor of 0; the result is 0.", "5"}},
    // The last function value after a MOD inside an expression, read by RETVAL and by a
    // loop whose end is computed while the FOR reads 2-byte integers signed.
    {"LASTMOD", R"(DEFINE I, K, N TYPE R
TRACE START "LASTMOD.LOG"
K = MOD(23, 10) + 1
TRACE WRITE RETVAL()
N = 0
FOR(I;1;MOD(-3, 7) + 5;1)
  N = N + 1
NEXT
TRACE WRITE N
K = MOD(-3, 7) + 5
TRACE WRITE K
K = MOD(I, 4) * 2
TRACE WRITE RETVAL()
TRACE STOP
QUIT
)",
     {"3", "2", "65538", "3"}},
    // Elements at both ends, by a negative index and one computed, of numbers and texts, and
    // a store too long for the element's size.
    {"ELEMS", R"(DEFINE I, K TYPE R
DEFINE SUMS TYPE N SIZE 8 DEC 2 ARRAY 4
DEFINE NAMES TYPE A SIZE 4 ARRAY 3
TRACE START "ELEMS.LOG"
FOR(I;1;8;1)
  K = MOD(I, 4) + 1
  SUMS[K] = SUMS[K] + I * 1.5
  SUMS[MOD(I, 2) + 3] = SUMS[MOD(I, 2) + 3] + 0.25
  NAMES[K - 1] = NAMES[K - 1] - "X"
NEXT
K = 0
SUMS[K] = SUMS[K] + 100
TRACE WRITE SUMS[1]
TRACE WRITE SUMS[4]
TRACE WRITE NAMES[1]
TRACE WRITE NAMES[3]
SUMS[2] = SUMS[2] + 123456.78
TRACE WRITE SUMS[2]
K = -3
TRACE WRITE SUMS[K]
TRACE STOP
QUIT
)",
     {"118.00", "16.00", "XXXX", "XX", "0.00", "118.00"}},
    // FOR counts down, by a step with a fraction (taken whole) and one from a field, with the
    // counter changed inside, and from a start past its stop (the body runs once before the
    // counter is compared); the counter after each.
    {"FORS", R"(DEFINE I, N, S TYPE R
DEFINE X TYPE N SIZE 8 DEC 2
TRACE START "FORS.LOG"
N = 0
FOR(I;10;1;-3)
  N = N * 10 + I
NEXT
TRACE WRITE N
TRACE WRITE I
N = 0
FOR(I;1;9;2.5)
  N = N * 10 + I
NEXT
TRACE WRITE N
TRACE WRITE I
N = 0
FOR(I;1;20;1)
  N = N + 1
  I = I * 2
NEXT
TRACE WRITE N
TRACE WRITE I
N = 0
FOR(I;5;1;1)
  N = N + 1
NEXT
TRACE WRITE N
TRACE WRITE I
S = -2
N = 0
FOR(I;3;-4;S)
  N = N + I
NEXT
TRACE WRITE N
TRACE WRITE I
TRACE STOP
QUIT
)",
     {"10741", "-2", "13579", "11", "4", "31", "1", "6", "0", "-5"}},
};

TEST(DecodedPaths, EdgesWriteTheSameLinesAndMessagesEitherWay) {
    for (const SameEitherWay& c : kSameCases) {
        Installation inst;
        const EitherWay w = runEitherWay(inst, c.name, c.program, std::string(c.name) + ".LOG");
        EXPECT_EQ(w.runs[1].exitCode, w.runs[0].exitCode) << c.name << "\n" << describe(w.runs[1]);
        EXPECT_EQ(w.runs[1].err + w.runs[1].out, w.runs[0].err + w.runs[0].out) << c.name;
        EXPECT_EQ(w.lines[0], c.lines) << c.name << "\n" << describe(w.runs[0]);
        EXPECT_EQ(w.lines[1], c.lines) << c.name;
    }
}

// A divisor of 0 warns for each MOD that meets it, either way.
TEST(DecodedPaths, ModuloByZeroWarnsEitherWay) {
    Installation inst;
    const EitherWay w = runEitherWay(inst, "MODZERO", R"(DEFINE I, K, Z TYPE R
TRACE START "MODZERO.LOG"
FOR(I;1;2;1)
  K = MOD(I, Z) + 7
NEXT
TRACE WRITE K
TRACE STOP
QUIT
)", "MODZERO.LOG");
    const std::string warning = "*** ERROR *** The function MOD has no result for a divisor of 0; the result is 0.";
    EXPECT_EQ(w.runs[1].err + w.runs[1].out, w.runs[0].err + w.runs[0].out);
    for (const int on : {0, 1})
        EXPECT_EQ(w.lines[on], (std::vector<std::string>{warning, warning, "7"})) << "decoded " << on;
}

// An index past the end of the array ends the program with the same message either way.
TEST(DecodedPaths, ElementPastTheEndStopsTheSameEitherWay) {
    Installation inst;
    const EitherWay w = runEitherWay(inst, "PASTEND", R"(DEFINE I, K TYPE R
DEFINE SUMS TYPE N SIZE 8 DEC 2 ARRAY 4
TRACE START "PASTEND.LOG"
FOR(I;1;6;1)
  K = MOD(I, 6) + 1
  SUMS[K] = SUMS[K] + 1
  TRACE WRITE K
NEXT
TRACE WRITE "after"
TRACE STOP
QUIT
)", "PASTEND.LOG");
    EXPECT_EQ(w.runs[1].exitCode, w.runs[0].exitCode) << describe(w.runs[1]);
    EXPECT_EQ(w.runs[1].err + w.runs[1].out, w.runs[0].err + w.runs[0].out);
    EXPECT_EQ(w.lines[1], w.lines[0]);
    EXPECT_NE(w.runs[0].exitCode, 0);
    EXPECT_EQ(w.lines[0], (std::vector<std::string>{"2", "3", "4", "*** ERROR *** The array element number is out of range."}))
        << describe(w.runs[0]);
}

// A field shown on the cell screen follows the stores into it, by = and by INC, either way:
// a long, and a number shown from inside the loop (stores before it is shown find nothing to
// refresh), rounded to its decimals, negative, and too long for its size.
struct ShownCase {
    std::string program;
    std::string third;   // the start of the third row of the last screen
};
// X shown on the screen in the first pass of a loop that keeps storing into it: rounded to
// its decimals, negative, and too long for its size (shown as 0.00).
std::string shownInLoop(const std::string& start, int passes) {
    return "DEFINE I TYPE R\n"
           "DEFINE X TYPE N SIZE 8 DEC 2\n"
           "X = " + start + "\n"
           "FOR(I;1;" + std::to_string(passes) + ";1)\n"
           "  X = X * 10 + 0.125\n"
           "  IF I = 1\n"
           "    SAY X AT 2,3\n"
           "  ENDIF\n"
           "NEXT\n"
           "QUIT\n";
}

const ShownCase kShownCases[] = {
    {"DEFINE N, I TYPE R\n"
     "N = 5\n"
     "SAY N AT 2,3\n"
     "I = 0\n"
     "WHILE I < 3\n"
     "  I = I + 1\n"
     "  N = N + 10\n"
     "  INC N\n"
     "ENDW\n"
     "QUIT\n",
     "         38"},
    {shownInLoop("99", 3), " 99014.43"},
    {shownInLoop("-99", 2), " -9898.68"},
    {shownInLoop("-99", 3), "     0.00"},
};

TEST(DecodedPaths, StoresRefreshAFieldShownOnTheScreen) {
    for (const ShownCase& c : kShownCases) {
        Installation inst;
        const auto compiled = inst.compile("SHOWN", c.program);
        ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
        for (const char* setting : {"0", "1"}) {
            ProcessOptions o;
            o.env["QV7_DECODED_EXPRESSIONS"] = setting;
            o.env["QV7_DECODED_COMMANDS"] = setting;
            o.env["QV7_SCREEN_DUMP"] = inst.path("SHOWN.SCREEN").string();
            const auto r = inst.run("SHOWN.RUN", {}, o);
            ASSERT_EQ(r.exitCode, 0) << setting << ": " << describe(r);
            // The third row of the last screen written: the field from column 2.
            std::ifstream dump(inst.path("SHOWN.SCREEN"));
            std::string line, third;
            int row = 0;
            while (std::getline(dump, line))
                if (line.rfind("==== ", 0) == 0) row = 0;
                else if (++row == 3) third = line;
            EXPECT_EQ(third.substr(0, c.third.size()), c.third) << c.program << "decoded " << setting << ": " << third;
        }
    }
}

}  // namespace
}  // namespace qv::test
