// The functions on labels, traps and other programs' fields, from compiled programs run by
// qv7runtime --batch.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// TRAP_LABEL names the label a trap runs: a label number in an old-style program, the label's
// code position for a GOSUB trap of a Windows-style one.
TEST(TrapLabel, NamesTheLabelOfEachKindOfTrap) {
    Installation inst;
    const std::string body = "DEFINE T TYPE A SIZE 20\n"
                             "TRACE START \"TRAPS.LOG\"\n"
                             "TRAP F1 GOSUB HELPER\n"
                             "TRAP F2 GOTO ELSEWHERE\n"
                             "T = \"F1 \" + TRAP_LABEL(1)\nTRACE WRITE T\n"
                             "T = \"F2 \" + TRAP_LABEL(2)\nTRACE WRITE T\n"
                             "T = \"[\" + TRAP_LABEL(3) + \"]\"\nTRACE WRITE T\n"
                             "T = \"[\" + TRAP_LABEL(200) + \"]\"\nTRACE WRITE T\n"
                             "TRACE STOP\n"
                             "QUIT\n"
                             "HELPER:\n"
                             "RET\n"
                             "ELSEWHERE:\n"
                             "QUIT\n";
    const auto old = inst.compileAndRun("OLDTRAPS", body);
    ASSERT_EQ(old.exitCode, 0) << describe(old);
    const std::vector<std::string> expected{"F1 HELPER", "F2 ELSEWHERE", "[]", "[]"};
    EXPECT_EQ(inst.logLines("TRAPS.LOG"), expected) << describe(old);
    ASSERT_EQ(inst.compile("WINTRAPS", "#FORCERWN\n" + body.substr(0, body.find("TRACE START")) + "START:\n" + body.substr(body.find("TRACE START"))).exitCode, 0);
    const auto win = inst.run("WINTRAPS.RWN");
    ASSERT_EQ(win.exitCode, 0) << describe(win);
    EXPECT_EQ(inst.logLines("TRAPS.LOG"), expected) << describe(win);
}

}  // namespace
}  // namespace qv::test
