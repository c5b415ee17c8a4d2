#include "program_fixture.h"

namespace qv::core::testing {
namespace {

using test::Ops;

constexpr std::uint16_t BumpCmd = 241;   // adds 1 to the R field of its operand

void bumpHandler() {
    TGetFldInfo f;
    PrgData->GetSLFld(0, f);
    auto b = addressSpace().bytes(f.loc, 4);
    storeI32(b.data(), loadI32(b.data()) + 1);
}

struct ForCase {
    test::Style style;
    bool winPrg;
    std::int32_t start, stop, step;
    std::vector<std::int32_t> expected;
};

std::ostream& operator<<(std::ostream& os, const ForCase& c) {
    return os << (c.style == test::Style::Old ? "old file" : "new file") << (c.winPrg ? " windows" : " old-style run")
              << " from " << c.start << " to " << c.stop << " step " << c.step;
}

class LoopCommands : public ProgramFixture, public ::testing::WithParamInterface<ForCase> {
protected:
    LoopCommands() : ProgramFixture(GetParam().style) { registerCommand(BumpCmd, bumpHandler); }
};

// Windows-style programs: FOR tests, NEXT advances, a direct jump goes back to the FOR.
//   0: FOR (exit to 5)  1: probe counter  2: bump (counter when step is 0)  3: NEXT  4: ABSDJMP 0  5: quit
// Other programs: the FOR advances itself, so the counter starts one step early.
//   0: FOR (exit to 4)  1: probe counter  2: bump  3: ABSDJMP 0  4: quit
TEST_P(LoopCommands, ForNextCountsBothWaysAndStepZeroNeedsTheBody) {
    const ForCase& c = GetParam();
    const auto cntr = b.field("I", 'R', 10);
    const auto dummy = b.field("D", 'R', 10);
    const std::int32_t exitAt = c.winPrg ? 5 : 4;
    auto forOps = [&] {
        return Ops().i32(at(exitAt)).ref('N', c.stop).ref('N', c.step).ref('F', cntr).zeros(1).ref('N', c.start);
    };
    cmd(72, forOps());
    probe('F', cntr);
    cmd(BumpCmd, Ops().ref('F', c.step == 0 ? cntr : dummy));
    if (c.winPrg) cmd(220, forOps());
    cmd(69, Ops().i32(at(0)).zeros(1));
    quit();
    load(c.winPrg);
    setInt(cntr, c.winPrg ? c.start : c.start - c.step);
    run();
    EXPECT_EQ(probed(), c.expected);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LoopCommands,
    ::testing::Values(ForCase{test::Style::Windows, true, 1, 3, 1, {1, 2, 3}},
                      ForCase{test::Style::Windows, true, 3, 1, -1, {3, 2, 1}},
                      ForCase{test::Style::Windows, true, 1, 3, 0, {1, 2, 3}},
                      ForCase{test::Style::Windows, true, 5, 3, 1, {}},
                      ForCase{test::Style::Windows, true, 1, 6, 2, {1, 3, 5}},
                      ForCase{test::Style::Windows, false, 1, 3, 1, {1, 2, 3}},
                      ForCase{test::Style::Windows, false, 5, 1, -2, {5, 3, 1}},
                      ForCase{test::Style::Windows, false, 1, 3, 0, {1, 2, 3}},
                      ForCase{test::Style::Old, false, 1, 3, 1, {1, 2, 3}},
                      ForCase{test::Style::Old, false, 3, 1, -1, {3, 2, 1}},
                      ForCase{test::Style::Old, false, 2, 3, 0, {2, 3}}));

class WhileCommands : public ProgramFixture {};

// 0: the cell (5)  1: WHILE cond, else to 5  2: probe 1  3: EXIT_IF true through the cell
// 4: probe 3 (skipped)  5: probe 5  6: quit
TEST_F(WhileCommands, WhileFalseLeavesAndExitIfLeavesThroughItsCell) {
    const auto cond = b.field("C", 'L', 1);
    cmd(193, Ops().i32(5));                                  // 0: the cell
    cmd(67, Ops().i32(5).ref('F', cond));                     // 1: WHILE
    probeValue(1);                                            // 2
    cmd(71, Ops().i32(0).ref('N', 1));                        // 3: EXIT_IF true through the cell at 0
    probeValue(3);                                            // 4
    probeValue(5);                                            // 5
    quit();                                                   // 6
    load();
    storage(cond)[0] = 0;
    run(1);
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{5}));
    probed().clear();
    storage(cond)[0] = 255;
    run(1);
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{1, 5}));
}

TEST_F(WhileCommands, LoopIfJumpsBackAndMarksTheLoopInWindowsPrograms) {
    cmd(70, Ops().i32(2).ref('N', 1));   // 0: LOOP_IF true to 2
    probeValue(1);                       // 1
    quit();                              // 2
    load(true);
    run();
    EXPECT_TRUE(probed().empty());
    EXPECT_TRUE(prg->FromLoopCmd);
}

}  // namespace
}  // namespace qv::core::testing
