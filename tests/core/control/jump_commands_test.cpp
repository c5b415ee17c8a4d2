/*
 * Runs small hand-built programs through the interpreter and checks the path control takes, which
 * shows as the list of integers the probes record. Each test adds commands to the builder in
 * position order, counting from 0, loads and runs the result, then compares probed() with the
 * expected path. Targets reach the commands as label numbers, plain positions or cells inside the
 * operand data. Table tests start a new builder for each case, and they must clear the shared
 * probe list and drop the old program between cases.
 */
#include "program_fixture.h"

#include "core/control/control_state.h"

namespace qv::core::testing {
namespace {

using test::Ops;

class JumpCommands : public ProgramFixture {};

// ON value GOTO/GOSUB L1, L2, L3, followed by a probe of 0 that a GOSUB returns to.
struct OnCase {
    std::int32_t value;
    char flag;
    std::uint8_t countByte;
    // A trailing 0 means control came back to the command after the ON, as a GOSUB does; without
    // it the jump was a GOTO.
    std::vector<std::int32_t> expected;
};

TEST_F(JumpCommands, OnPicksItsLabelAndTakesTheLastForZeroNegativeAndPastTheCount) {
    // Values count from 1, so 2 picks L2. Anything outside 1 to 3 falls to L3, the last label: 0,
    // 4 and -1 all give 3.
    const OnCase cases[] = {
        {1, 'G', 3, {1}},
        {2, 'G', 3, {2}},
        {3, 'G', 3, {3}},
        {0, 'G', 3, {3}},
        {4, 'G', 3, {3}},
        {-1, 'G', 3, {3}},
        {2, '2', 3, {2, 0}},
        {0, '2', 3, {3, 0}},
        // The count byte claims far more labels than the operands hold.
        {7, 'G', 200, {3}},
        {0, 'G', 200, {3}},
    };
    for (const OnCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value << " flag " << c.flag << " count " << int(c.countByte));
        b = test::RunFileBuilder(test::Style::Windows);
        // The numbers are taken before the labels are placed, because the ON refers forward to
        // bodies added further down.
        const auto l1 = b.labelNumber("L1"), l2 = b.labelNumber("L2"), l3 = b.labelNumber("L3");
        Ops on;
        // The count byte is written by hand, so a case can claim 200 labels while only three
        // follow it.
        on.ref('N', c.value).flag(c.flag).bytes({c.countByte}).label(l1).label(l2).label(l3);
        cmd(30, on);
        probeValue(0);
        quit();
        for (auto [name, v] : {std::pair{"L1", 1}, std::pair{"L2", 2}, std::pair{"L3", 3}}) {
            b.label(name);
            probeValue(v);
            // RET ends each body. After a GOSUB it leads back to the probe of 0; after a GOTO
            // nothing is stacked, so the RET stops the program.
            cmd(32, Ops().zeros(5));
        }
        probed().clear();
        loadAndRun();
        EXPECT_EQ(probed(), c.expected);
        // The streamed part is evaluated only when the check fails, so boxes[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(host_.boxes.empty()) << host_.boxes[0].text;
        // load() overwrites the image the program was built over, so the old program goes first,
        // and PrgData must not keep pointing at it.
        prg.reset();
        PrgData = nullptr;
    }
}

// Operands of command 59: the position a false DO jumps to, six zero bytes, the condition, the
// action letter, and the label number that G and S use. Actions without a label leave it 0.
Ops ifOps(std::int32_t position, std::int32_t cond, char action, std::int32_t label = 0) {
    return Ops().i32(position).zeros(6).ref('N', cond).flag(action).i32(label);
}

struct IfCase {
    std::int32_t cond;
    char action;
    std::vector<std::int32_t> expected;
};

// 0: IF; 1: probe 1; 2: probe 2; 3: quit; 4 (label L): probe 9, RET
TEST_F(JumpCommands, IfActsByItsLetter) {
    const IfCase cases[] = {
        {1, 'T', {1, 2}},
        {0, 'T', {2}},          // THEN with a false condition skips exactly one command
        {1, 'D', {1, 2}},
        {0, 'D', {}},           // DO false jumps to the position after the block (3)
        {1, 'G', {9}},
        {0, 'G', {1, 2}},
        {1, 'S', {9, 1, 2}},
        {1, 'R', {1, 2}},       // REENT with no ENTER yet does nothing
    };
    for (const IfCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cond " << c.cond << " action " << c.action);
        b = test::RunFileBuilder(test::Style::Windows);
        const auto l = b.labelNumber("L");
        // Position 3 is the quit, so a false DO records nothing. A true S visits L and returns,
        // giving 9, 1, 2, while a true G ends at the RET in L with only 9.
        cmd(59, ifOps(3, c.cond, c.action, l));
        probeValue(1);
        probeValue(2);
        quit();
        b.label("L");
        probeValue(9);
        cmd(32, Ops().zeros(5));
        probed().clear();
        loadAndRun();
        EXPECT_EQ(probed(), c.expected);
        prg.reset();
        PrgData = nullptr;
    }
}

TEST_F(JumpCommands, IfRetReturnsFromTheSubroutineWithoutReadingAResultOperand) {
    const auto l = b.labelNumber("SUB");
    cmd(21, Ops().label(l));                 // 0: GOSUB SUB
    probeValue(1);                           // 1
    quit();                                  // 2
    b.label("SUB");
    // 'F' | 0x100 is 0x146, whose low byte is 0x46, the letter F. A return that looked for a
    // result operand at offset 0 would take these bytes for a field reference.
    cmd(59, ifOps('F' | 0x100, 1, 'E'));     // 3: IF true RET (offset 0 starts with an 'F' byte)
    probeValue(9);                           // 4: not reached
    loadAndRun();
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(JumpCommands, ReentGoesBackToTheLastEnter) {
    cmd(59, ifOps(0, 1, 'R'));   // 0
    probeValue(1);               // 1
    probeValue(2);               // 2
    quit();                      // 3
    load();
    // Set after load because the state belongs to the loaded program. run() resets only the
    // position and the two stop flags, so the value survives, and REENT skips probe 1 by going to
    // position 2.
    controlState(*prg).LastEnter = 2;
    run();
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{2}));
}

// The GOSUB at 0 enters at 5 and records 10 and 20, then returns to probe 1. The GOSUBL at 2
// enters at 6, so it records only 20 before returning to probe 2.
TEST_F(JumpCommands, GosubAndReturnComeBackToTheNextCommand) {
    const auto sub = b.labelNumber("SUB");
    cmd(21, Ops().label(sub));
    probeValue(1);
    cmd(150, Ops().ref('N', 6));   // GOSUBL to position 6
    probeValue(2);
    quit();
    b.label("SUB");
    probeValue(10);                // 5
    probeValue(20);                // 6
    cmd(32, Ops().zeros(5));
    loadAndRun();
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{10, 20, 1, 20, 2}));
}

// THERE is position 3, so 3 lands in POS and the GOTOL at 1 passes over the probe at 2. The second
// store targets an alpha field: it only shows a box, and the run goes on to the quit.
TEST_F(JumpCommands, GetLblStoresTheCodePositionThatGotolJumpsTo) {
    const auto r = b.field("POS", 'R', 10);
    const auto a = b.field("TXT", 'A', 10);
    const auto l = b.labelNumber("THERE");
    cmd(151, Ops().label(l).ref('F', r));    // 0
    cmd(124, Ops().ref('F', r));             // 1
    probeValue(1);                           // 2
    b.label("THERE");
    probeValue(2);                           // 3
    cmd(151, Ops().label(l).ref('F', a));    // 4: not an R field
    quit();
    loadAndRun();
    EXPECT_EQ(getInt(r), 3);
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{2}));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "This field must be of type R.");
    EXPECT_EQ(host_.boxes[0].caption, "r_get_lbl");
    EXPECT_TRUE(host_.boxes[0].topmost);
}

TEST_F(JumpCommands, ReturnWithAnEmptyStackStopsTheProgram) {
    cmd(32, Ops().zeros(5));
    probeValue(1);
    quit();
    loadAndRun();
    // run() clears both flags before it starts and the probe behind the RET has not fired, so it
    // is the RET that set them.
    EXPECT_TRUE(prg->QuitPrg);
    EXPECT_TRUE(prg->ExitLoop);
    EXPECT_TRUE(probed().empty());
}

// SELECT v; CASE 1: probe 1; CASE 2: probe 2; CASE 2 again: probe 22; quit. A body without
// a jump to the end falls into the next CASE, which tests again.
TEST_F(JumpCommands, SelectCaseTestsEveryCaseItFallsInto) {
    // With 2, the CASE at 1 fails and jumps to 3, which matches and records 2; control then falls
    // into the CASE at 5, which matches as well and records 22. With 9 each CASE passes control on
    // until the quit at 7.
    const std::pair<std::int32_t, std::vector<std::int32_t>> cases[] = {
        {1, {1}}, {2, {2, 22}}, {9, {}}, {0, {}},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        b = test::RunFileBuilder(test::Style::Windows);
        // next is the position a CASE goes to when its value does not match.
        auto caseOps = [](std::int32_t next, std::int32_t v) { return Ops().i32(next).zeros(6).flag('N').i32(v).zeros(5); };
        cmd(68, Ops().ref('N', value));   // 0
        cmd(147, caseOps(3, 1));          // 1
        probeValue(1);                    // 2
        cmd(147, caseOps(5, 2));          // 3
        probeValue(2);                    // 4
        cmd(147, caseOps(7, 2));          // 5
        probeValue(22);                   // 6
        quit();                           // 7
        probed().clear();
        loadAndRun();
        EXPECT_EQ(probed(), expected);
        prg.reset();
        PrgData = nullptr;
    }
}

TEST_F(JumpCommands, ElseJumpsThroughItsCellAndBracesJumpDirectly) {
    // 0: '}' whose 4 operand bytes are the cell (target 4); 1: ELSE via the cell;
    // 2: probe 1; 3: quit; 4: probe 2; 5: '{' to 2
    cmd(193, Ops().i32(4));
    cmd(66, Ops().i32(0));
    probeValue(1);
    quit();
    probeValue(2);
    cmd(192, Ops().i32(2));
    load();
    // The ELSE finds its target through operand offset 0, so the cell has to be the first operand
    // data in the program.
    ASSERT_EQ(prg->CodeRTBuffer[0].SLPtr, 0);
    // Starting at 1 leaves command 0 as a mere holder of the cell. The ELSE reads 4 from it and
    // goes to probe 2, then the brace at 5 goes back to probe 1 and the quit.
    run(1);
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{2, 1}));
}

}  // namespace
}  // namespace qv::core::testing
