/*
 * Builds short command programs with the fixture's builder, runs them, and checks the trap table,
 * the program stack and the order of the probed values. The handlers registered by the test class
 * share the probed() list, which therefore shows what ran and when. Commands are added first, then
 * load() and run() follow. run(n) starts at command n, counted from 0, so a test can look at or
 * change state between two stretches of one program.
 */
#include "core/traps/trap_operations.h"
#include "core/traps/trap_state.h"
#include "tests/core/control/program_fixture.h"

namespace qv::core::testing {
namespace {

using test::Ops;

constexpr std::uint16_t TrapProbeCmd = 242;   // records the label of trap 1
constexpr std::uint16_t WaitF2Cmd = 243;      // a key handler: trap 2 is waiting
constexpr std::uint16_t EnterCmd = 33;        // stands in for ENTER: waits for a key once

void trapProbe() { probed().push_back(GetTrap(*PrgData, 1).LblLoc); }
void waitF2() {
    PrgData->TrapWaiting = true;
    PrgData->TrapWaitingNum = 2;
}
void enterOnce() {
    // The count lives as long as the process, so a test must run this command an even number of
    // times, or the next test would start on the call that does not wait.
    static int calls = 0;
    probed().push_back(33);
    if (calls++ % 2 == 0) waitF2();
}

class TrapCommands : public ProgramFixture {
protected:
    TrapCommands() {
        registerCommand(TrapProbeCmd, trapProbe);
        registerCommand(WaitF2Cmd, waitF2);
        registerCommand(EnterCmd, enterOnce);
    }
    std::int32_t trapList(std::vector<std::uint8_t> numbers) {
        // The closing 0 ends the list and is counted in its length: {1, 11} is stored as the three
        // bytes 1, 11, 0.
        numbers.push_back(0);
        return b.constTyped('A', 0, static_cast<std::uint16_t>(numbers.size()), numbers);
    }
    void trap(std::int32_t list, char letter, std::int32_t label) {
        cmd(55, Ops().ref('C', list).flag(letter).i32(label));
    }
    // 'S' saves and 'R' restores. Kind 0 with loc 0 names no holder field; kind 'F' with a field
    // number uses that field as the holder.
    void xtrap(char what, char kind, std::int32_t loc, char after) {
        cmd(115, Ops().flag(what).ref(kind, loc).flag(after));
    }
};

TEST_F(TrapCommands, XtrapSavesTwiceAndRestoresInReverseOrder) {
    const auto f1 = trapList({1});
    trap(f1, 'G', 11);
    xtrap('S', 0, 0, 'D');           // saved, then every trap default
    cmd(TrapProbeCmd, Ops());
    trap(f1, 'G', 22);
    xtrap('S', 0, 0, 'N');
    trap(f1, 'G', 33);
    // The newest save comes back first: label 33 gives way to 22 here, and the next restore brings
    // back 11.
    xtrap('R', 0, 0, 0);
    cmd(TrapProbeCmd, Ops());
    xtrap('R', 0, 0, 0);
    cmd(TrapProbeCmd, Ops());
    xtrap('R', 0, 0, 0);             // nothing left: warning 155
    quit();
    load();
    run();
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{11, 22, 11}));
    EXPECT_EQ(GetTrap(*prg, 1).Status, TTrapStatus::tsGoto);
    EXPECT_EQ(host_.boxes.size(), 1u);
}

TEST_F(TrapCommands, XtrapIntoAnAlphaHolderNeedsRoomForTheWholeTable) {
    const auto big = b.field("HOLD", 'A', 640);
    const auto small = b.field("SMALL", 'A', 639);
    const auto f1 = trapList({1, 11});
    trap(f1, 'G', 5);
    xtrap('S', 'F', big, 'I');       // saved; then default, F1..F10 and ESC ignored
    xtrap('S', 'F', small, 'D');     // too small: warning, nothing changes
    quit();
    xtrap('R', 'F', big, 0);
    quit();
    load();
    run();
    EXPECT_EQ(GetTrap(*prg, 1).Status, TTrapStatus::tsIgnore);
    EXPECT_EQ(GetTrap(*prg, 12).Status, TTrapStatus::tsDefault);
    EXPECT_EQ(host_.boxes.size(), 1u);
    // The trap, the two saves and the quit are commands 0 to 3, so 4 is the restore.
    run(4);
    EXPECT_EQ(GetTrap(*prg, 1).Status, TTrapStatus::tsGoto);
    EXPECT_EQ(GetTrap(*prg, 11).LblLoc, 5);
}

TEST_F(TrapCommands, PushtAndPoptRestoreTraps) {
    const auto list = trapList({1, 3});
    // Popping takes the last trap pushed first, so this list names them the other way round.
    const auto rev = trapList({3, 1});
    trap(trapList({1}), 'G', 7);
    trap(trapList({3}), 'I', 0);
    cmd(145, Ops().ref('C', list));
    trap(list, 'D', 0);
    cmd(146, Ops().ref('C', rev));
    quit();
    load();
    run();
    EXPECT_EQ(GetTrap(*prg, 1).Status, TTrapStatus::tsGoto);
    EXPECT_EQ(GetTrap(*prg, 1).LblLoc, 7);
    EXPECT_EQ(GetTrap(*prg, 3).Status, TTrapStatus::tsIgnore);
    EXPECT_EQ(programStack(*prg).StackPtr(), 0);
}

TEST_F(TrapCommands, PushfAndPopfRestoreFieldBytes) {
    const auto a = b.field("A", 'A', 4);
    const auto r = b.field("R", 'R', 10);
    auto refs = [&](std::vector<std::int32_t> fields) {
        std::vector<std::uint8_t> bytes;
        for (auto f : fields) {
            // A field number goes in low byte first: field 300 would be 'F', 44, 1, 0, 0. Five
            // zero bytes end the list, so two fields take 15 bytes.
            const std::uint8_t ref[5] = {'F', std::uint8_t(f), std::uint8_t(f >> 8), 0, 0};
            bytes.insert(bytes.end(), ref, ref + 5);
        }
        bytes.insert(bytes.end(), 5, 0);
        return b.constTyped('A', 0, static_cast<std::uint16_t>(bytes.size()), bytes);
    };
    cmd(129, Ops().ref('C', refs({a, r})));
    quit();
    cmd(130, Ops().ref('C', refs({r, a})));
    quit();
    load();
    setText(a, "abcd");
    setInt(r, 42);
    run();
    setText(a, "zzzz");
    setInt(r, 0);
    run(2);
    EXPECT_EQ(getText(a), "abcd");
    EXPECT_EQ(getInt(r), 42);
    EXPECT_EQ(programStack(*prg).StackPtr(), 0);
}

// 0: TRAP F2 GOSUB SUB  1: a key arrives  2: probe 2  3: quit  SUB: probe 7, RET.
// A label defined first keeps label numbers and code positions apart.
class GosubTrap : public TrapCommands, public ::testing::WithParamInterface<bool> {};

TEST_P(GosubTrap, RunsBetweenCommandsAndReturnsPastTheCompletedCommand) {
    const bool winPrg = GetParam();
    b.label("FIRST");
    const auto sub = b.labelNumber("SUB");
    trap(trapList({2}), 'S', sub);
    cmd(WaitF2Cmd, Ops());
    probeValue(2);
    quit();
    b.label("SUB");
    probeValue(7);
    cmd(32, Ops().zeros(5));
    load(winPrg);
    run();
    // Windows style keeps the position of the command at SUB: trap, wait, probe and quit are 0 to
    // 3, so SUB is 4. The old style keeps the label number.
    EXPECT_EQ(GetTrap(*prg, 2).LblLoc, winPrg ? 4 : sub);
    // The command before the trap completed: it does not run a second time.
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{7, 2}));
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes[0].text;
}

TEST_P(GosubTrap, ReturnsIntoAWaitingCommandItInterrupted) {
    const bool winPrg = GetParam();
    const auto sub = b.labelNumber("SUB");
    trap(trapList({2}), 'S', sub);
    // Sets the same waiting fields as WaitF2Cmd, but this command is run again after RET: 33 sets
    // the trap waiting, 7 comes from SUB, 33 runs once more without waiting, then 2.
    cmd(EnterCmd, Ops());
    probeValue(2);
    quit();
    b.label("SUB");
    probeValue(7);
    cmd(32, Ops().zeros(5));
    load(winPrg);
    run();
    EXPECT_EQ(probed(), (std::vector<std::int32_t>{33, 7, 33, 2}));
}

INSTANTIATE_TEST_SUITE_P(Styles, GosubTrap, ::testing::Values(true, false));

TEST_F(TrapCommands, ChkTrapByStatus) {
    load();
    struct Case {
        std::int32_t number;
        TTrapStatus status;
        bool acts;
    };
    const Case cases[] = {
        {1, TTrapStatus::tsGoto, true},     {1, TTrapStatus::tsGosub, true},   {1, TTrapStatus::tsIgnore, false},
        {1, TTrapStatus::tsRetTrue, false}, {32, TTrapStatus::tsRetTrue, true}, {32, TTrapStatus::tsRetFalse, true},
        {32, TTrapStatus::tsDefault, false}, {0, TTrapStatus::tsGoto, false},  {129, TTrapStatus::tsGoto, false},
    };
    // Return statuses act for trap 32 but not for trap 1, and numbers 0 and 129 do not act even
    // with a goto status.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        PutTrap(*prg, c.number, TTrap{1, c.status});
        EXPECT_EQ(ChkTrap(*prg, c.number), c.acts);
    }
    PutTrap(*prg, 1, TTrap{1, TTrapStatus::tsIgnore});
    EXPECT_TRUE(ChkTrapIgnore(*prg, 1));
    EXPECT_FALSE(ChkTrapDefault(*prg, 0));
}

}  // namespace
}  // namespace qv::core::testing
