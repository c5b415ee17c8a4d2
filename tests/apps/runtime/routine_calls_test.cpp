// User functions and GOSUB routines through the real programs, each run by qv7runtime --batch
// with the decoded paths off and on: recursion, functions calling functions, a function that
// changes the fields and temporaries of the expression calling it, RET from inside a loop, a
// routine called from a function or from a trap, an error inside a function, and nesting up
// to the limits and past them.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

ProcessOptions decoded(int on) {
    ProcessOptions o;
    o.env["QV7_DECODED_EXPRESSIONS"] = std::to_string(on);
    o.env["QV7_DECODED_COMMANDS"] = std::to_string(on);
    return o;
}

// BUMP changes G, which the expression around its calls reads after them (calls come before
// the operators), and uses the same temporaries as that expression; two calls in one
// expression keep the first one's result; WITHSUB calls a routine of its own.
const char* const kFunctions = R"(DEFINE R, G TYPE R
DEFINE X TYPE N SIZE 12 DEC 2
TRACE START "FUNCS.LOG"
R = DEPTH(6)
TRACE WRITE R
R = (5 + 0) * 100 + TWICEPLUS(20)
TRACE WRITE R
G = 7
X = BUMP(2) * 10 + (G + 1) + BUMP(3)
TRACE WRITE X
TRACE WRITE G
R = FIRSTOVER(50)
TRACE WRITE R
R = FIRSTFOR(30)
TRACE WRITE R
R = WITHSUB(5) * 100 + WITHSUB(1)
TRACE WRITE R
TRACE STOP
QUIT
FUNC DEPTH(DN)
DEFINE DN TYPE R
IF DN <= 0
  RET 0
ENDIF
RET DEPTH(DN - 1) * 10 + 1
FUNC TWICEPLUS(TA)
DEFINE TA TYPE R
RET DOUBLE(TA + 1) + DOUBLE(TA)
FUNC DOUBLE(DA)
DEFINE DA TYPE R
RET DA * 2
FUNC BUMP(BA)
DEFINE BA TYPE R
G = G + 100
RET (BA + 1) * 1000 + (BA + 2) * 10
FUNC FIRSTOVER(LIM)
DEFINE LIM, J TYPE R
J = 0
WHILE J < 100
  J = J + 1
  IF J * J > LIM
    RET J
  ENDIF
ENDW
RET 0
FUNC FIRSTFOR(FL)
DEFINE FL, FJ TYPE R
FOR(FJ;1;100;1)
  IF FJ * 3 > FL
    RET FJ * 100
  ENDIF
NEXT
RET 0
FUNC WITHSUB(WS)
DEFINE WS TYPE R
GOSUB ADDTEN
RET WS * 2
ADDTEN:
WS = WS + 10
RET
)";

TEST(RoutineCalls, FunctionsGiveTheSameResultsEitherWay) {
    const std::vector<std::string> expected{"111111", "582", "34658.00", "207", "8", "1100", "3022"};
    Installation inst;
    const auto compiled = inst.compile("FUNCS", kFunctions);
    ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
    for (const int on : {0, 1}) {
        const auto r = inst.run("FUNCS.RUN", {}, decoded(on));
        EXPECT_EQ(r.exitCode, 0) << "decoded " << on << ": " << describe(r);
        EXPECT_EQ(inst.logLines("FUNCS.LOG"), expected) << "decoded " << on;
    }
}

// Results of another type than the target's and of another shape from call to call (read by
// the operators after the call), arguments of other types than their parameters, a function
// changing a global the caller reads after it, a parameter that is the caller's own argument,
// a call in a condition; and a QUIT inside a function in the middle of an expression.
TEST(RoutineCalls, CallResultsAndArgumentsOfEveryShapeEitherWay) {
    struct Case {
        const char* name;
        const char* program;
        const char* out;
    };
    const Case cases[] = {
        {"SHAPES", R"(DEFINE I, R, G TYPE R
DEFINE X TYPE N SIZE 12 DEC 2
DEFINE T TYPE A SIZE 8
FOR(I;1;4;1)
  T = SHAPE(I)
  X = SHAPE(I) * 2 + 1
  ? I, " [", T, "] ", X
NEXT
X = 5.75
I = 3
R = ADD2(X, I)
? "numbers ", R
R = ADD2(I, I + 1) * 10 + ADD2(7, I)
? "longs ", R
G = 4
R = ADD2(G, G) + G
? "globals ", R, " ", G
R = OWN(I) + I
? "own ", R, " ", I
IF ADD2(I, 1) > 100
  ? "condition ", G
ENDIF
QUIT
FUNC SHAPE(SK)
DEFINE SK TYPE R
IF SK = 1
  RET "7"
ENDIF
IF SK = 2
  RET 2.5
ENDIF
IF SK = 3
  RET "ABCDEFGHIJ"
ENDIF
RET SK
FUNC ADD2(AA, AB)
DEFINE AA, AB TYPE R
G = G + 1
RET AA + AB
FUNC OWN(I)
I = I + 100
RET I * 2
)",
         "1 [7 ] 0.00\n 2 [2.5 ] 6.00\n 3 [ABCDEFGH] 0.00\n 4 [ 4] 9.00\nnumbers 9\nlongs 80\nglobals 13 5\n"
         "own 309 103\ncondition 6\n"},
        {"QUITS", R"(DEFINE R TYPE R
? "before"
R = 1 + QUITTER(2) * 3
? "after ", R
QUIT
FUNC QUITTER(QA)
DEFINE QA TYPE R
? "inside ", QA
QUIT
RET QA
)",
         "before\ninside 2\n"},
    };
    for (const Case& c : cases) {
        Installation inst;
        const auto compiled = inst.compile(c.name, c.program);
        ASSERT_EQ(compiled.exitCode, 0) << c.name << ": " << describe(compiled);
        for (const int on : {0, 1}) {
            const auto r = inst.run(std::string(c.name) + ".RUN", {}, decoded(on));
            EXPECT_EQ(r.exitCode, 0) << c.name << " decoded " << on << ": " << describe(r);
            EXPECT_EQ(squeezed(r.out), c.out) << c.name << " decoded " << on;
        }
    }
}

// A fatal error inside a function ends the program there: nothing after it in the function
// or in the caller runs.
TEST(RoutineCalls, AnErrorInsideAFunctionEndsTheProgram) {
    Installation inst;
    const auto compiled = inst.compile("BROKEN", R"(DEFINE R, HO TYPE R
? "before"
R = BROKEN(2) + 1
? "after ", R
QUIT
FUNC BROKEN(BA)
DEFINE BA TYPE R
? "inside"
CLOSE @HO
? "still inside"
RET BA
)");
    ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
    for (const int on : {0, 1}) {
        const auto r = inst.run("BROKEN.RUN", {}, decoded(on));
        EXPECT_EQ(r.exitCode, 1) << "decoded " << on << ": " << describe(r);
        EXPECT_EQ(r.out, "before\ninside\n") << "decoded " << on;
        EXPECT_NE(r.err.find("[Fatal Error] You have tried to access a file that has not been previously opened"),
                  std::string::npos)
            << "decoded " << on << ": " << r.err;
    }
}

// A key trap's routine runs while a function waits for input, and calls a routine and a
// function itself; GOSUB runs as ever while traps are set.
TEST(RoutineCalls, TrapRoutinesCallRoutinesAndFunctions) {
    Installation inst;
    std::ofstream(inst.path("KEYS.TXT")) << "type Ann\nkey F2\nkey F2\nkey ESC\n";
    const auto compiled = inst.compile("TRAPS", R"(DEFINE NAME TYPE A SIZE 10
DEFINE N, R TYPE R
TRAP F2 GOSUB SHOWIT
TRAP ESC GOTO DONE
GOSUB COUNT
R = ASKED(3)
? " asked ", R
QUIT
SHOWIT:
GOSUB COUNT
R = TWICE(N)
? " F2 ", N, R
RET
DONE:
? " done ", N, R
QUIT
COUNT:
INC N
RET
FUNC ASKED(AQ)
DEFINE AQ TYPE R
ENTER NAME AT 1,1
RET AQ
FUNC TWICE(TW)
DEFINE TW TYPE R
RET TW * 2
)");
    ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
    for (const int on : {0, 1}) {
        ProcessOptions o = decoded(on);
        o.env["QV7_SCREEN_KEYS"] = "KEYS.TXT";
        const auto r = inst.run("TRAPS.RUN", {}, o);
        EXPECT_EQ(r.exitCode, 0) << "decoded " << on << ": " << describe(r);
        EXPECT_EQ(squeezed(r.out), "Ann F2 2 4\nAnn F2 3 6\nAnn done 3 6\n") << "decoded " << on;
    }
}

// GOSUB nests as deep as the routine stack holds frames; the call past it shows the stack's
// message and goes on after the GOSUB. A function nests as deep as its result's operands may.
TEST(RoutineCalls, NestingStopsAtTheLimitsWithTheirMessages) {
    struct Case {
        const char* name;
        const char* program;
        int exitCode;
        const char* out;
        const char* message;   // in the error output; empty: nothing there
    };
    const char* const dive = "DEFINE D, B TYPE R\nGOSUB DIVE\n? \"depth \", D, \" back \", B\nQUIT\n"
                             "DIVE:\nINC D\nIF D < LIMIT\n  GOSUB DIVE\nENDIF\nINC B\nRET\n";
    const char* const depth = "DEFINE R TYPE R\nR = DEPTH(N)\n? \"depth \", R\nQUIT\nFUNC DEPTH(DN)\nDEFINE DN TYPE R\n"
                              "IF DN <= 0\n  RET 7\nENDIF\nRET DEPTH(DN - 1) + 1\n";
    const auto with = [](std::string text, const char* from, const char* to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::string(from).size(), to);
        return text;
    };
    const std::string programs[] = {with(dive, "LIMIT", "256"), with(dive, "LIMIT", "257"),
                                    with(depth, "(N)", "(62)"), with(depth, "(N)", "(100)")};
    const Case cases[] = {
        {"GOSUBS", programs[0].c_str(), 0, "depth 256 back 256\n", ""},
        {"GOSUBSPAST", programs[1].c_str(), 1, "depth 256 back 256\n",
         "[Unit3 stack push error] Internal stack error. Please close and restart the application to avoid further "
         "errors. Error code: too many pushes"},
        {"FUNCS", programs[2].c_str(), 0, "depth 69\n", ""},
        {"FUNCSPAST", programs[3].c_str(), 1, "", "[Fatal Error] Operands refer to each other too deeply"},
    };
    for (const Case& c : cases) {
        Installation inst;
        const auto compiled = inst.compile(c.name, c.program);
        ASSERT_EQ(compiled.exitCode, 0) << c.name << ": " << describe(compiled);
        for (const int on : {0, 1}) {
            const auto r = inst.run(std::string(c.name) + ".RUN", {}, decoded(on));
            EXPECT_EQ(r.exitCode, c.exitCode) << c.name << " decoded " << on << ": " << describe(r);
            EXPECT_EQ(squeezed(r.out), c.out) << c.name << " decoded " << on;
            if (*c.message)
                EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << " decoded " << on << ": " << r.err;
            else
                EXPECT_EQ(r.err, "") << c.name << " decoded " << on;
        }
    }
}

}  // namespace
}  // namespace qv::test
