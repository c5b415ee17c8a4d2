/*
 * Builds small programs in memory and runs the command loop over them with probe handlers instead
 * of real commands. Probes append to the shared list ran, from which a test reads what was
 * executed and in what order. The fixture registers the probes in a scoped dispatch table and puts
 * counting seams between the loop and its traps and messages. A test adds its commands to the
 * builder, calls load(), changes flags or handlers if it needs to, and then starts the run.
 */
#include "core/interpreter/exe_run_prg.h"

#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/interpreter/udf_buffer.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/trace/trace_log.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace qv::core {
namespace {

using test::Ops;

// Probe commands. Each records its number; some also set a flag of the program.
std::vector<int> ran;
constexpr std::uint16_t kRecord = 100, kSetQuit = 101, kSetTrap = 102, kChain = 103, kEnd = 104, kReturn = 32,
                        kQuit = 87, kFail = 105, kCall = 106, kNoKeyword = 240, kEsc = 107;
// Index of the command where the called routine begins. Tests take it from cmd() while building
// the program, and probeCall reads it during the run.
std::int32_t callTarget = 0;

// FPrgPtr has already moved past the running command, so minus one gives its own index: the first
// command records 0. The other probes record negative numbers, which can't be mistaken for an
// index.
void probeRecord() { ran.push_back(PrgData->FPrgPtr - 1); }
void probeSetQuit() { ran.push_back(-101); PrgData->QuitPrg = true; }
void probeSetTrap() { ran.push_back(-102); PrgData->TrapWaiting = true; }
void probeChain() { ran.push_back(-103); PrgData->ChainWaiting = true; }
// Clearing the global pointer is what ends the loop. The program object itself stays alive in the
// fixture's prg.
void probeEnd() { ran.push_back(-104); PrgData = nullptr; }
void probeQuit() { ran.push_back(-87); }
void probeFail() { throw RunError::direct("probe failure"); }
void probeEsc() { PrgData->EscPressed = true; }
// Records before and after the nested run, so whatever the routine records lands between -106 and
// -1060.
void probeCall() {
    ran.push_back(-106);
    DoInternalCall(callTarget);
    ran.push_back(-1060);
}
// Pops in the order the call's stack frame needs: the saved TempDataUsed first, then the marker.
// UDFReturn is set only if the marker is MinusOne, so a return without a matching call changes
// neither field.
void probeReturn() {
    TPrgData& p = *PrgData;
    std::int32_t held = 0, marker = 0;
    ran.push_back(-32);
    if (interpreterSeams().popStack(p, held) && interpreterSeams().popStack(p, marker) && marker == MinusOne) {
        p.TempDataUsedHldr = held;
        p.UDFReturn = true;
    }
}

class CountingSeams final : public InterpreterSeams {
public:
    bool pushStack(TPrgData& prg, std::int32_t v) override { return inner.pushStack(prg, v); }
    bool popStack(TPrgData& prg, std::int32_t& v) override { return inner.popStack(prg, v); }
    void runWaitingTrap(TPrgData& prg) override {
        ++traps;
        // Left set, the same trap would still be waiting after the next command and the count
        // would grow.
        prg.TrapWaiting = false;
    }
    std::int32_t fileStatus() override { return 0; }
    void setFileStatus(std::int32_t) override {}
    void processMessages() override { ++pumps; }
    // Bound while the fixture's members are constructed, before the constructor body installs
    // seams_. Bound later, it would refer to this object and the stack calls would recurse without
    // end.
    InterpreterSeams& inner = interpreterSeams();
    int traps = 0;
    int pumps = 0;
};

class ExeRunPrgTest : public ::testing::Test {
protected:
    ExeRunPrgTest() : hostScope_(host_) {
        ran.clear();
        registerCommand(kRecord, probeRecord);
        registerCommand(kSetQuit, probeSetQuit);
        registerCommand(kSetTrap, probeSetTrap);
        registerCommand(kChain, probeChain);
        registerCommand(kEnd, probeEnd);
        registerCommand(kQuit, probeQuit);
        registerCommand(kFail, probeFail);
        registerCommand(kReturn, probeReturn);
        registerCommand(kCall, probeCall);
        registerCommand(kNoKeyword, probeRecord);
        registerCommand(kEsc, probeEsc);
        setInterpreterSeams(&seams_);
    }
    // The body runs before the members are destroyed, so the global seams pointer is reset while
    // seams_ still exists, and the program goes while its host and dispatch tables are in place.
    ~ExeRunPrgTest() override {
        setInterpreterSeams(nullptr);
        prg.reset();
        PrgData = nullptr;
    }
    std::int32_t cmd(std::uint16_t number, std::uint16_t line = 0) { return b.command(number, Ops().zeros(4), line, 0); }
    // The bytes are kept in a member because TPrgData gets a span over them. DoPM is switched off
    // here, so a test that wants messages must set it after load().
    void load() {
        image_ = b.build();
        prg = std::make_unique<TPrgData>(std::span<const std::uint8_t>(image_), "TEST.RUN", false, nullptr);
        ASSERT_TRUE(prg->ProgramFound);
        PrgData = prg.get();
        prg->DoPM = false;
    }

    test::RecordingHost host_;
    platform::ScopedHost hostScope_;
    ScopedDispatch dispatchScope_;
    CountingSeams seams_;
    test::RunFileBuilder b{test::Style::Windows};
    std::unique_ptr<TPrgData> prg;

private:
    std::vector<std::uint8_t> image_;
};

TEST_F(ExeRunPrgTest, RunsCommandsInOrderUntilTheProgramIsGone) {
    cmd(kRecord);
    cmd(kRecord);
    cmd(kEnd);
    cmd(kRecord);
    load();
    ExeRunPrg();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, -104}));
}

TEST_F(ExeRunPrgTest, QuitStopsWhateverFlagsItsHandlerLeftAndBeatsAWaitingTrap) {
    cmd(kSetTrap);
    cmd(kQuit);
    cmd(kRecord);
    load();
    seams_.traps = 0;
    ExeRunPrg();
    EXPECT_EQ(ran, (std::vector<int>{-102, -87}));
    EXPECT_EQ(seams_.traps, 1);  // the trap set by the first command ran; none after QUIT
    // probeQuit sets no flag itself, so QuitPrg being true shows that the loop sets it for command
    // 87.
    EXPECT_TRUE(prg->QuitPrg);
}

TEST_F(ExeRunPrgTest, QuitFlagStopsBeforeTheWaitingTrapRuns) {
    cmd(kSetTrap);
    load();
    // Replaces the fixture's handler with one that raises both flags within a single command, so
    // the order in which the loop looks at them decides the result.
    registerCommand(kSetTrap, [] {
        PrgData->TrapWaiting = true;
        PrgData->QuitPrg = true;
    });
    ExeRunPrg();
    EXPECT_EQ(seams_.traps, 0);
}

TEST_F(ExeRunPrgTest, ChainingStopsEvenWithMessagesToLetThrough) {
    cmd(kChain);
    cmd(kRecord);
    load();
    prg->DoPM = true;
    ExeRunPrg();
    EXPECT_EQ(ran, (std::vector<int>{-103}));
    // DoPM is on, yet nothing is pumped: the chain flag is looked at before messages get their
    // turn.
    EXPECT_EQ(seams_.pumps, 0);
    EXPECT_FALSE(prg->QuitPrg);
}

TEST_F(ExeRunPrgTest, MessagesAreLetThroughOnlyWhileDoPM) {
    cmd(kRecord);
    cmd(kRecord);
    cmd(kEnd);
    load();
    prg->DoPM = true;
    ExeRunPrg();
    // Three commands run but only two pumps follow, since kEnd has already cleared PrgData.
    EXPECT_EQ(seams_.pumps, 2);
}

// Through the host: while it says no message can be waiting, the loop only asks it again now
// and then; once it can have some, they are let through after every command again.
TEST_F(ExeRunPrgTest, AHostWithoutMessagesIsAskedNowAndThenInsteadOfPumped) {
    // Takes the counting seams out again, so that pumps and event checks reach the recording host.
    setInterpreterSeams(nullptr);
    // The handler is a lambda without captures, as it must convert to a plain function pointer;
    // statics are its way to the host and the counters.
    static test::RecordingHost* host = nullptr;
    static int pumpsBeforeWake = -1, checksBeforeWake = -1;
    host = &host_;
    constexpr std::uint16_t kWake = 108;
    registerCommand(kWake, [] {
        pumpsBeforeWake = host->pumps;
        checksBeforeWake = host->eventChecks;
        host->quiet = false;
    });
    for (int i = 0; i < 300; ++i) cmd(kRecord);
    cmd(kWake);
    for (int i = 0; i < 300; ++i) cmd(kRecord);
    cmd(kEnd);
    load();
    prg->DoPM = true;
    host_.quiet = true;
    ExeRunPrg();
    // 300 + 300 records plus one from kEnd; the wake command records nothing.
    ASSERT_EQ(ran.size(), 601u);
    EXPECT_LE(pumpsBeforeWake, 1);           // the first command's, which always lets them through
    // 300 / 64 + 2 is 4 + 2, so at most 6 checks for 300 commands.
    EXPECT_LE(checksBeforeWake, 300 / 64 + 2);
    EXPECT_GE(host_.pumps - pumpsBeforeWake, 300 - 64);   // from at most 64 commands after it woke
    // 301 allows one pump after the wake command and one after each of the 300 records behind it.
    EXPECT_LE(host_.pumps - pumpsBeforeWake, 301);
}

TEST_F(ExeRunPrgTest, EscapeEndsTheRunAndTemporariesAreReleasedPerCommand) {
    cmd(kRecord);
    cmd(kEsc);
    cmd(kRecord);
    load();
    prg->TempDataUsed = 40;
    // The first kRecord raises TempDataUsed from 40 to 56. Finding 40 at the end shows that the
    // loop put it back, and escape keeps the second kRecord from running.
    registerCommand(kRecord, [] { PrgData->TempDataUsed += 16; });
    ExeRunPrg();
    EXPECT_TRUE(prg->EscPressed);
    EXPECT_EQ(prg->TempDataUsed, 40);
}

TEST_F(ExeRunPrgTest, BadCommandNumbersStopTheProgramWithAMessage) {
    // 241 and 254 fit the command table but have no handler here; 300 and 65535 lie beyond its
    // last slot, 254.
    for (std::uint16_t number : {std::uint16_t{241}, std::uint16_t{254}, std::uint16_t{300}, std::uint16_t{65535}}) {
        ran.clear();
        host_.boxes.clear();
        b = test::RunFileBuilder{test::Style::Windows};
        cmd(number);
        cmd(kRecord);
        load();
        ExeRunPrg();
        EXPECT_TRUE(ran.empty()) << number;
        EXPECT_TRUE(prg->QuitPrg) << number;
        ASSERT_FALSE(host_.boxes.empty()) << number;
        EXPECT_NE(host_.boxes[0].text.find("Invalid command number " + std::to_string(number)), std::string::npos)
            << host_.boxes[0].text;
    }
}

TEST_F(ExeRunPrgTest, ACommandWithoutItsSubsystemNamesItself) {
    b = test::RunFileBuilder{test::Style::Windows};
    cmd(208);  // WMOUNT: a keyword of the language, no handler registered here
    cmd(kRecord);
    load();
    ExeRunPrg();
    EXPECT_TRUE(ran.empty());
    ASSERT_FALSE(host_.boxes.empty());
    EXPECT_EQ(host_.boxes[0].text, "The command WMOUNT (number 208) is not available in this run time yet");
}

TEST_F(ExeRunPrgTest, AFatalErrorInAHandlerIsReportedAndStopsTheProgram) {
    cmd(kFail);
    cmd(kRecord);
    load();
    ExeRunPrg();
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(prg->QuitPrg);
    ASSERT_FALSE(host_.boxes.empty());
    EXPECT_NE(host_.boxes[0].text.find("probe failure"), std::string::npos);
}

TEST_F(ExeRunPrgTest, InternalCallRunsTheRoutineAndComesBack) {
    cmd(kCall);
    cmd(kEnd);
    callTarget = cmd(kRecord);
    cmd(kReturn);
    cmd(kRecord);
    load();
    prg->TempDataUsed = 24;
    ExeRunPrg();
    // The routine is commands 2 and 3. After its return the caller finishes and kEnd at index 1
    // runs, so the kRecord at index 4 is never reached.
    EXPECT_EQ(ran, (std::vector<int>{-106, 2, -32, -1060, -104}));
}

TEST_F(ExeRunPrgTest, InternalCallRestoresPositionTemporariesAndFlags) {
    callTarget = cmd(kReturn);
    load();
    // Position 7 lies past the one command loaded, which doesn't matter: the call sets its own
    // position and only has to bring this one back.
    prg->FPrgPtr = 7;
    prg->TempDataUsed = 24;
    prg->TrapWaiting = true;
    DoInternalCall(callTarget);
    EXPECT_EQ(prg->FPrgPtr, 7);
    EXPECT_EQ(prg->TempDataUsed, 24);
    EXPECT_TRUE(prg->TrapWaiting);   // saved around the call, not run inside it
    EXPECT_FALSE(prg->UDFReturn);
    EXPECT_FALSE(callState(*prg).UDFLink);
}

TEST_F(ExeRunPrgTest, QuitInsideAnInternalCallUnwindsAndStopsTheCaller) {
    cmd(kCall);
    cmd(kRecord);
    callTarget = cmd(kQuit);
    load();
    ExeRunPrg();
    // The -1060 shows that the nested run returns normally to the calling handler. The quit flag
    // then stops the outer loop before command 1.
    EXPECT_EQ(ran, (std::vector<int>{-106, -87, -1060}));
    EXPECT_TRUE(prg->QuitPrg);
    EXPECT_FALSE(callState(*prg).UDFLink);
}

TEST_F(ExeRunPrgTest, DoQuitUnwindsEverySavedStateInnermostFirst) {
    cmd(kRecord);
    load();
    prg->FPrgPtr = 3;
    SaveUDFBuffer(*prg);
    prg->FPrgPtr = 9;
    SaveUDFBuffer(*prg);
    prg->FPrgPtr = 20;
    prg->QuitPrg = true;
    DoQuit(*prg);
    // Positions 3 and 9 were saved in that order. Undoing just the inner save would leave 9, so 3
    // proves that both were undone.
    EXPECT_EQ(prg->FPrgPtr, 3);
    EXPECT_FALSE(callState(*prg).UDFLink);
    EXPECT_TRUE(prg->QuitPrg);
}

TEST_F(ExeRunPrgTest, TraceLineBytes) {
    test::TempDir dir;
    b.debug({"MAIN.SRC"});
    b.command(kRecord, Ops().zeros(4), 12, 0);
    b.command(kNoKeyword, Ops().zeros(4), 13, 0);
    b.command(kQuit, Ops().zeros(4), 14, 0);
    load();
    const std::string path = (dir.path() / "trace.txt").string();
    ASSERT_TRUE(traceLog().start(path));
    ExeRunPrg();
    // Stopped before the file is read back, so that the comparison sees the whole trace.
    traceLog().stop();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string rec(commandKeyword(kRecord));
    // The second line starts with two blanks because command 240 has an empty keyword between its
    // separators.
    EXPECT_EQ(bytes, " " + rec + " PrgLineNum: 12 MAIN.SRC\r\n" + "  PrgLineNum: 13 MAIN.SRC\r\n" +
                         " QUIT PrgLineNum: 14 MAIN.SRC\r\n");
}

TEST(CommandKeyword, FirstEntryOfTheNumber) {
    EXPECT_EQ(commandKeyword(87), "QUIT");
    EXPECT_EQ(commandKeyword(240), "");
    EXPECT_EQ(commandKeyword(9999), "");
}

}  // namespace
}  // namespace qv::core
