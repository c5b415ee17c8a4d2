/*
 * Tests the 2048-byte stack that holds a program's return frames and pushed values. The first
 * tests use a bare TStack at its upper limit; the others run small programs built by the fixture,
 * where commands are added first, then loaded, then run. Probes record the values they reach,
 * which shows the path a program took when a push or pop was refused.
 */
#include "core/interpreter/interpreter_seams.h"
#include "core/trace/trace_log.h"
#include "core/traps/t_stack.h"
#include "core/traps/trap_state.h"
#include "core/traps/trap_texts.h"
#include "tests/core/control/program_fixture.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <sstream>

namespace qv::core::testing {
namespace {

using test::Ops;

TEST(TStack, OverflowShowsTheExactBoxAndLeavesTheStackAsItWas) {
    test::RecordingHost host;
    platform::ScopedHost scope(host);
    TStack s;
    std::vector<std::uint8_t> block(2044, 0xAB);
    ASSERT_TRUE(s.Push(block));
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_FALSE(s.PushFrame(1, 2));   // 8 bytes do not fit in the 4 left
    EXPECT_EQ(s.StackPtr(), 2044);
    // Exactly fills the last four bytes, so the next push fails as well and shows the second box.
    ASSERT_TRUE(s.PushInt(-7));
    EXPECT_FALSE(s.PushInt(1));
    ASSERT_EQ(host.boxes.size(), 2u);
    const auto& box = host.boxes[0];
    EXPECT_EQ(box.text,
              "Internal stack error. Please close and restart the application to avoid further errors. "
              "Error code: too many pushes ");
    EXPECT_EQ(box.caption, "Unit3 stack push error");
    EXPECT_TRUE(box.topmost);
    std::int32_t v = 0;
    // Getting -7 back proves that the refused push of 1 overwrote nothing.
    ASSERT_TRUE(s.PopInt(v));
    EXPECT_EQ(v, -7);
}

// The pops take one and two bytes, less than a full integer, right at the end of the buffer.
TEST(TStack, ShortPopsAtTheTopReadOnlyTheStack) {
    TStack s;
    std::vector<std::uint8_t> block(2047, 0);
    block.back() = 0x5A;
    ASSERT_TRUE(s.Push(block));
    const std::uint8_t last[1] = {0x33};
    ASSERT_TRUE(s.Push(last));
    EXPECT_EQ(s.StackPtr(), 2048);
    std::uint8_t one[1] = {0};
    ASSERT_TRUE(s.Pop(one));
    EXPECT_EQ(one[0], 0x33);
    std::uint8_t two[2] = {0, 0};
    ASSERT_TRUE(s.Pop(two));
    // Bytes come back in the order they were pushed: positions 2045 and 2046 hold 0 and 0x5A.
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0x5A);
    EXPECT_EQ(s.StackPtr(), 2045);
}

class ProgramStack : public ProgramFixture {};

// The probe after POPS must not be reached, so an empty record shows that the run ended there.
TEST_F(ProgramStack, UnderflowStopsTheProgramAndIsTraced) {
    test::TempDir dir;
    const std::string path = (dir.path() / "TRACE.TXT").string();
    ASSERT_TRUE(traceLog().start(path));
    cmd(60, Ops());     // POPS with nothing on the stack
    probeValue(1);
    quit();
    loadAndRun();
    traceLog().stop();
    EXPECT_TRUE(probed().empty());
    EXPECT_TRUE(prg->QuitPrg);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("Too Many Pops"), std::string::npos);
}

// A frame takes 8 bytes and only 4 are free, so the jump is refused before anything is written,
// and the run goes on with the next command: the probe records 1, not the 9 inside SUB.
TEST_F(ProgramStack, GosubOnAFullStackDoesNotJumpAndLeavesNoHalfFrame) {
    const auto sub = b.labelNumber("SUB");
    cmd(21, Ops().label(sub));   // 0
    probeValue(1);               // 1
    quit();                      // 2
    b.label("SUB");
    probeValue(9);
    cmd(32, Ops().zeros(5));
    load();
    // Filled after loading and before running, so that GOSUB is the first command to meet the full
    // stack.
    std::vector<std::uint8_t> fill(2044, 0);
    ASSERT_TRUE(programStack(*prg).Push(fill));
    run();
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(programStack(*prg).StackPtr(), 2044);
    EXPECT_EQ(host_.boxes.size(), 1u);
    // The interpreter's call frames are refused whole as well.
    EXPECT_FALSE(interpreterSeams().pushStack(*prg, MinusOne));
    EXPECT_EQ(programStack(*prg).StackPtr(), 2044);
}

// A routine entered as an internal call: POPS cannot remove the function's frame, RET
// still ends the nested run.
TEST_F(ProgramStack, PopsLeavesAFunctionFrameAndRemovesAFormRoutineFrame) {
    probeValue(1);             // 0
    quit();                    // 1
    cmd(60, Ops());            // 2: POPS
    probeValue(5);             // 3
    cmd(32, Ops().zeros(5));   // 4: RET
    load();
    // Not zero, so that the 0 expected at the end has to come from a reset.
    prg->TempDataUsedHldr = 40;
    // Enters at command 2, so POPS runs with the internal call's frame on top. The probe after it
    // is still reached, and RET then removes that frame, leaving the stack empty.
    DoInternalCall(2);
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(programStack(*prg).StackPtr(), 0);
    EXPECT_FALSE(prg->QuitPrg);

    // A form routine's frame (-2) is discarded; the emptied stack resets the temporaries.
    ASSERT_TRUE(programStack(*prg).PushFrame(MinusTwo, 16));
    prg->TempDataUsed = 99;
    PrgData = prg.get();
    // Starts at the same POPS, this time with the -2 frame on top.
    run(2);
    EXPECT_EQ(programStack(*prg).StackPtr(), 0);
    EXPECT_EQ(prg->TempDataUsedHldr, 0);
}

}  // namespace
}  // namespace qv::core::testing
