// Where the interpreter loop stops to look: tracing, a quit from a routine, a chain and a
// quit of every program act at the command boundary after the command that asked for them,
// whether the loop's commands run decoded or not. Each program runs under qv7runtime --batch
// with the decoded paths off and on.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

ProcessOptions decoded(const char* setting) {
    ProcessOptions o;
    o.env["QV7_DECODED_EXPRESSIONS"] = setting;
    o.env["QV7_DECODED_COMMANDS"] = setting;
    return o;
}

// The keywords of the command lines a trace holds, in order.
std::vector<std::string> tracedCommands(const Installation& inst, const std::string& log) {
    std::ifstream in(inst.path(log));
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" PrgLineNum: ");
        if (at == std::string::npos) continue;
        const auto first = line.find_first_not_of(' ');
        words.push_back(line.substr(first, at - first));
    }
    return words;
}

// Tracing started by a command inside a loop of decoded commands traces every command after
// it, from the next one on.
TEST(LoopBoundaries, TraceStartedInsideALoopTracesTheCommandsAfterIt) {
    Installation inst;
    const auto compiled = inst.compile("TRACED", R"(DEFINE I, N TYPE R
I = 0
N = 0
WHILE I < 3
  I = I + 1
  IF I = 2 THEN TRACE START "TRACED.LOG"
  N = N + I
ENDW
TRACE STOP
QUIT
)");
    ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
    std::vector<std::string> first;
    for (const char* setting : {"0", "1"}) {
        const auto r = inst.run("TRACED.RUN", {}, decoded(setting));
        ASSERT_EQ(r.exitCode, 0) << setting << ": " << describe(r);
        const auto words = tracedCommands(inst, "TRACED.LOG");
        // N = N + I of the second pass, the third pass whole, the loop's end and TRACE STOP.
        ASSERT_GE(words.size(), 6u) << setting;
        EXPECT_EQ(words.front(), "=") << setting;
        EXPECT_EQ(std::count(words.begin(), words.end(), "="), 3) << setting;
        EXPECT_EQ(std::count(words.begin(), words.end(), "IF"), 1) << setting;
        if (first.empty()) first = words;
        else EXPECT_EQ(words, first) << "decoded " << setting;
    }
}

struct BoundaryCase {
    const char* name;
    const char* main;
    const char* sub;   // SUB.SRC, or nullptr
    std::vector<std::string> lines;
};

const BoundaryCase kCases[] = {
    {"a quit inside a routine called from a loop ends the program",
     R"(DEFINE I TYPE R
TRACE START "RUN.LOG"
I = 0
WHILE I < 5
  I = I + 1
  TRACE WRITE I
  IF I = 3 THEN GOSUB STOPPING
  I = I + 0
ENDW
TRACE WRITE "after"
QUIT
STOPPING:
TRACE WRITE "stopping"
QUIT
TRACE WRITE "not here"
RET
)",
     nullptr, {"1", "2", "3", "stopping"}},
    {"a chain from inside a loop runs the other program there and comes back",
     R"(DEFINE I TYPE R
TRACE START "RUN.LOG"
I = 0
WHILE I < 3
  I = I + 1
  TRACE WRITE I
  IF I = 2 THEN CHAIN "SUB"
  I = I + 0
ENDW
TRACE WRITE "after"
TRACE STOP
QUIT
)",
     R"(TRACE WRITE "sub"
QUIT
)",
     {"1", "2", "sub", "3", "after"}},
    {"a quit of every program from a chained one ends the loop that chained it",
     R"(DEFINE I TYPE R
TRACE START "RUN.LOG"
I = 0
WHILE I < 3
  I = I + 1
  TRACE WRITE I
  IF I = 2 THEN CHAIN "SUB"
  I = I + 0
ENDW
TRACE WRITE "after"
QUIT
)",
     R"(TRACE WRITE "sub"
QUIT_ALL
TRACE WRITE "sub again"
QUIT
)",
     {"1", "2", "sub"}},
};

TEST(LoopBoundaries, StopsActAfterTheCommandThatAskedForThem) {
    for (const BoundaryCase& c : kCases) {
        Installation inst;
        if (c.sub) {
            const auto sub = inst.compile("SUB", c.sub);
            ASSERT_EQ(sub.exitCode, 0) << c.name << "\n" << describe(sub);
        }
        const auto compiled = inst.compile("MAIN", c.main);
        ASSERT_EQ(compiled.exitCode, 0) << c.name << "\n" << describe(compiled);
        for (const char* setting : {"0", "1"}) {
            std::filesystem::remove(inst.path("RUN.LOG"));
            const auto r = inst.run("MAIN.RUN", {}, decoded(setting));
            EXPECT_EQ(r.exitCode, 0) << c.name << ", decoded " << setting << "\n" << describe(r);
            EXPECT_EQ(inst.logLines("RUN.LOG"), c.lines) << c.name << ", decoded " << setting;
        }
    }
}

}  // namespace
}  // namespace qv::test
