// Programs that chain to each other, built as run files on disk and run through the runner.
#include "core/cipher/decrypt_routines.h"
#include "core/control/control_commands.h"
#include "core/chaining/chain_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/program/program_seams.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "screens/programstart/program_start.h"
#include "screens/programstart/run_commands.h"
#include "tests/support/recording_host.h"
#include "tests/support/recording_screen_services.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace qv::ui {
namespace {

using test::Ops;
using test::RunFileBuilder;
using test::Style;

// A command of no vocabulary entry that notes its letter and the program it ran in.
constexpr std::uint16_t kProbe = 250;
// Small programs are generated as run files, started through ProgramStart, and judged by the order
// in which their probe commands ran. write() turns a list of steps into a file, the runner loads
// and executes it, and each probe adds its letter here and its program to probePrograms. Message
// boxes go to a recording host, so a test can also check what the user would have been told.
// Settings, the command table, the seams and the current program are global, which is why the
// fixture sets them up before each test and puts them back afterwards.
std::string probeLog;
// A program may already be freed when a test looks at its entry, so compare the addresses and
// follow one only while that program is still listed.
std::vector<core::TPrgData*> probePrograms;
// The letter is the command's first operand, stored there as a flag by write().
void r_probe() {
    probeLog += static_cast<char>(core::PrgData->GetSLTyp(0));
    probePrograms.push_back(core::PrgData);
}

struct Probe {
    char letter;
};
struct Chain {
    std::string target;
};
// Ends the program, which then leaves the runner's list and lets a waiting caller go on.
struct Quit {};
// Returns from the start routine without ending the program, which stays in the runner's list
// until it is freed.
struct Ret {};
using Step = std::variant<Probe, Chain, Quit, Ret>;

class ChainingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to be taken before the paths below are changed, since TearDown() restores
        // from it.
        saved_ = core::runTimeSettings();
        // The closing slash matters: file names are appended directly, as the expected "not found"
        // messages show.
        settings().DfltPath = tmp.path().string() + "/";
        settings().IniPath = (tmp.path() / "ini").string() + "/";
        registerRunCommands(core::dispatch());
        core::registerChainCommands(core::dispatch());
        core::registerControlCommands(core::dispatch());
        core::dispatch().registerCommand(kProbe, r_probe);
        core::setProgramSeams(&programStartSeams());
        setProgramStart(&runner);
        probeLog.clear();
        probePrograms.clear();
    }
    void TearDown() override {
        // Idle programs go first, while the seams and the program start are still in place,
        // because freeing a chained program can make its caller run on.
        runner.freeAll();
        setProgramStart(nullptr);
        core::setProgramSeams(nullptr);
        core::PrgData = nullptr;
        core::TerminateApp = false;
        // This also undoes RunFirstPrg and TerminateApp where a test left them set, so that the
        // next test can start programs again.
        core::runTimeSettings() = saved_;
    }
    static core::RunTimeSettings& settings() { return core::runTimeSettings(); }

    // Writes a program: a Windows-style one as an enciphered .RWN whose steps are its START
    // routine, an old-style one as a .RUN run from its first command.
    void write(const std::string& relative, Style style, const std::vector<Step>& steps) {
        RunFileBuilder b(style);
        if (style == Style::Windows) b.label("START");
        for (const Step& s : steps) {
            // A step holds exactly one alternative, so just one of these four conditions adds a
            // command.
            if (auto* p = std::get_if<Probe>(&s)) b.command(kProbe, Ops().flag(p->letter));
            if (auto* c = std::get_if<Chain>(&s)) b.command(48, Ops().ref('C', b.constAlpha(c->target)).zeros(16));
            if (std::holds_alternative<Quit>(s)) b.command(87, Ops().zeros(5));
            if (std::holds_alternative<Ret>(s)) b.command(32, Ops().zeros(5));
        }
        const auto bytes = b.build();
        std::string stream(bytes.begin(), bytes.end());
        if (style == Style::Windows) {
            // A failed ASSERT leaves only this helper: no file is written, yet the calling test
            // carries on.
            ASSERT_TRUE(core::EncryptStream(stream));
        }
        tmp.write(relative, stream);
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : host.boxes) t.push_back(b.caption + ": " + b.text);
        return t;
    }

    test::TempDir tmp;
    test::RecordingHost host;
    // Declared after host, to which it refers, and therefore destroyed before it.
    platform::ScopedHost scoped{host};
    core::ScopedDispatch tables;
    core::RunTimeSettings saved_;
    // As the last member it is destroyed first, while the command tables and the host still exist.
    ProgramStart runner{core::runTimeSettings()};
};

TEST_F(ChainingTest, WindowsStyleTargetRunsThenTheCallerContinuesAfterTheChain) {
    write("A.RWN", Style::Windows, {Probe{'a'}, Chain{"B"}, Probe{'c'}, Quit{}});
    write("B.RWN", Style::Windows, {Probe{'b'}, Quit{}});
    runner.RunNewPrg("A");
    EXPECT_EQ(probeLog, "abc");
    ASSERT_EQ(probePrograms.size(), 3u);
    // The first and third probes ran in the same program object, so A was resumed after the chain
    // and not loaded a second time.
    EXPECT_EQ(probePrograms[0], probePrograms[2]);
    EXPECT_NE(probePrograms[0], probePrograms[1]);
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_TRUE(runner.running().empty());
    EXPECT_EQ(core::PrgData, nullptr);
}

TEST_F(ChainingTest, ChainedProgramKnowsItsCallerWhileItRuns) {
    write("A.RWN", Style::Windows, {Chain{"B"}, Quit{}});
    write("B.RWN", Style::Windows, {Probe{'b'}, Quit{}});
    // Takes over the probe's command number for this test, so that the links between the two
    // programs are checked while B is running; after the run both are gone.
    core::dispatch().registerCommand(kProbe, [] {
        core::TPrgData* b = core::PrgData;
        ASSERT_NE(b->ChainedFrom, nullptr);
        EXPECT_EQ(b->ChainedFrom->ChainedTo, b);
        EXPECT_TRUE(b->ChainedFrom->ChainWaiting);
        probeLog += 'b';
    });
    runner.RunNewPrg("A");
    EXPECT_EQ(probeLog, "b");
}

// The order is the same as for Windows-style programs: A notes 'a', B runs to its QUIT inside the
// chain command, then A goes on with 'c'.
TEST_F(ChainingTest, OldStyleTargetRunsNestedInsideTheChainCommand) {
    write("A.RUN", Style::Old, {Probe{'a'}, Chain{"B"}, Probe{'c'}, Quit{}});
    write("B.RUN", Style::Old, {Probe{'b'}, Quit{}});
    runner.RunOldPrg("A");
    EXPECT_EQ(probeLog, "abc");
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_TRUE(runner.running().empty());
}

TEST_F(ChainingTest, StylesMixInBothDirections) {
    // An old-style caller reaches a Windows-style target only through its extension, and the
    // other way round a ".RUN" target is old style.
    write("A.RUN", Style::Old, {Probe{'a'}, Chain{"W.RWN"}, Probe{'c'}, Quit{}});
    write("W.RWN", Style::Windows, {Probe{'w'}, Chain{"O.RUN"}, Probe{'x'}, Quit{}});
    write("O.RUN", Style::Old, {Probe{'o'}, Quit{}});
    runner.RunOldPrg("A");
    // A notes 'a' and chains to W, which notes 'w' and chains to O; after O's 'o' the callers
    // resume from the inside out, W with 'x' and then A with 'c'.
    EXPECT_EQ(probeLog, "awoxc");
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_TRUE(runner.running().empty());
}

TEST_F(ChainingTest, TargetBesideTheCallerIsFoundThere) {
    write("apps/A.RWN", Style::Windows, {Chain{"SUB"}, Probe{'c'}, Quit{}});
    write("apps/SUB.RWN", Style::Windows, {Probe{'s'}, Quit{}});
    // The name differs from the path on disk in case and separator, so the lookup has to bridge
    // both. SUB exists only in the caller's directory, not in DfltPath itself.
    runner.RunNewPrg("APPS\\A");
    EXPECT_EQ(probeLog, "sc");
}

TEST_F(ChainingTest, MissingWindowsStyleTargetEndsTheCaller) {
    write("A.RWN", Style::Windows, {Probe{'a'}, Chain{"NOPE"}, Probe{'c'}, Quit{}});
    runner.RunNewPrg("A");
    // No 'c': the caller is ended at its CHAIN and does not continue after the message.
    EXPECT_EQ(probeLog, "a");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "RWN program not found");
    EXPECT_EQ(host.boxes[0].text,
              "The program " + settings().DfltPath + "NOPE.RWN was not found and cannot be run.");
    EXPECT_TRUE(runner.running().empty());
    // Only the program ends here; the application keeps running.
    EXPECT_FALSE(host.terminated);
}

TEST_F(ChainingTest, MissingOldStyleTargetLetsTheCallerGoOn) {
    write("A.RUN", Style::Old, {Probe{'a'}, Chain{"NOPE"}, Probe{'c'}, Quit{}});
    runner.RunOldPrg("A");
    // Unlike a Windows-style caller, the old-style one continues with the command after the CHAIN
    // once the message has been shown.
    EXPECT_EQ(probeLog, "ac");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Run program not found.");
    EXPECT_EQ(host.boxes[0].text,
              "The RUN file name " + settings().DfltPath + "NOPE.RUN does not exist and cannot be run.");
}

TEST_F(ChainingTest, FirstProgramMissingEndsTheApplication) {
    // With this set, a missing program ends the whole application instead of only showing a
    // message.
    settings().RunFirstPrg = true;
    runner.RunNewPrg("GONE");
    EXPECT_TRUE(host.terminated);
    EXPECT_TRUE(settings().TerminateApp);
    EXPECT_TRUE(runner.firstStartFailed()) << "the process reports the failed run";
    // Once the application ends nothing else starts.
    write("A.RWN", Style::Windows, {Probe{'a'}, Quit{}});
    runner.RunNewPrg("A");
    EXPECT_EQ(probeLog, "");
}

// The first program itself was found and started, so a target missing later counts neither as a
// failed start nor as a reason to end the application.
TEST_F(ChainingTest, MissingChainTargetOfTheFirstProgramIsNoFailedStart) {
    settings().RunFirstPrg = true;
    write("A.RUN", Style::Old, {Probe{'a'}, Chain{"NOPE"}, Probe{'c'}, Quit{}});
    runner.RunOldPrg("A");
    EXPECT_EQ(probeLog, "ac");
    EXPECT_FALSE(runner.firstStartFailed());
    EXPECT_FALSE(settings().TerminateApp);
}

TEST_F(ChainingTest, ProgramThatStaysIdleIsListedUntilFreed) {
    // Without QUIT the start routine returns and the program waits, as it would for its forms.
    write("A.RWN", Style::Windows, {Probe{'a'}, Ret{}});
    runner.RunNewPrg("A");
    EXPECT_EQ(probeLog, "a");
    ASSERT_EQ(runner.running().size(), 1u);
    EXPECT_FALSE(runner.running()[0].oldStyle);
    runner.freeAll();
    EXPECT_TRUE(runner.running().empty());
    EXPECT_EQ(core::PrgData, nullptr);
}

TEST_F(ChainingTest, ProgramFreedTwiceWarnsTheSecondTime) {
    write("A.RWN", Style::Windows, {Probe{'a'}, Ret{}});
    runner.RunNewPrg("A");
    ASSERT_EQ(runner.running().size(), 1u);
    // The list gives out its programs as untyped const pointers, while freePrg() wants the program
    // itself.
    auto* a = static_cast<core::TPrgData*>(const_cast<void*>(runner.running()[0].id));
    runner.freePrg(a);
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(boxTexts());
    // The program is no longer listed, so the pointer serves only as a key to search for, and the
    // failed search gives the warning.
    runner.freePrg(a);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Warning Error: Cannot find program in list during remove procedure."});
    EXPECT_TRUE(runner.running().empty());
}

TEST_F(ChainingTest, RestoringFromTheListBringsForwardTheProgramOrTheOneItWaitsFor) {
    // A chains to B, whose start routine returns: both are listed, A waiting for B.
    write("A.RWN", Style::Windows, {Chain{"B"}, Probe{'c'}, Quit{}});
    write("B.RWN", Style::Windows, {Probe{'b'}, Ret{}});
    test::RecordingScreenServices screens;
    core::ScopedScreenServices scopedScreens{screens};
    runner.RunNewPrg("A");
    // This is a copy: its ids stay usable as keys after the runner's own list has been emptied.
    const auto listed = runner.running();
    ASSERT_EQ(listed.size(), 2u);
    // A has not reached its own probe yet, so the first entry noted is B.
    core::TPrgData* b = probePrograms.at(0);
    // Cleared so that the check below can only pass if restore() sets it; the calls recorded while
    // the programs ran are dropped for the same reason.
    core::PrgData = nullptr;
    screens.calls.clear();
    runner.restore(listed[0].id);
    EXPECT_EQ(core::PrgData, b) << "A waits for B, so B comes forward";
    EXPECT_EQ(screens.calls, std::vector<std::string>{"RefreshForm"});
    runner.restore(listed[1].id);
    EXPECT_EQ(core::PrgData, b);
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(boxTexts());
    // A program that ended after the list was shown.
    runner.freeAll();
    runner.restore(listed[1].id);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Warning Error: Cannot find program in list during restore procedure."});
}

// Once the chained program has ended, its caller no longer names it: a pick of the caller
// brings the caller itself forward.
TEST_F(ChainingTest, AnEndedChainedProgramLeavesNoLinkBehind) {
    // A ends with a return, not QUIT, so it is still listed and its pointer still valid after it
    // has resumed.
    write("A.RWN", Style::Windows, {Chain{"B"}, Probe{'c'}, Ret{}});
    write("B.RWN", Style::Windows, {Probe{'b'}, Ret{}});
    runner.RunNewPrg("A");
    const auto listed = runner.running();
    ASSERT_EQ(listed.size(), 2u);
    auto* a = static_cast<core::TPrgData*>(const_cast<void*>(listed[0].id));
    ASSERT_EQ(a->ChainedTo, probePrograms.at(0));
    // Freeing B is what resumes A: the waiting caller runs on from its CHAIN within this call,
    // which adds 'c' to the log.
    runner.freePrg(probePrograms.at(0));
    EXPECT_EQ(probeLog, "bc") << "A went on after its CHAIN";
    EXPECT_EQ(a->ChainedTo, nullptr);
    EXPECT_FALSE(a->ChainWaiting);
    core::PrgData = nullptr;
    runner.restore(listed[0].id);
    EXPECT_EQ(core::PrgData, a);
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(boxTexts());
}

}  // namespace
}  // namespace qv::ui
