// A program run from a RAP buffer that fails in a way no command reports: the failure is
// shown and the caller goes on after CHAINR.
#include "core/chaining/chain_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv::core {
namespace {

using test::Ops;

constexpr std::uint16_t kThrows = 250, kMark = 251;
std::string marks;
// Has no std::exception base, so a handler for that type alone would miss it.
struct NotAStdException {};

// The flag operand picks the failure: 'S' throws a standard exception with a text, anything else
// the type without one.
void r_throws() {
    if (PrgData->GetSLTyp(0) == 'S')
        throw std::runtime_error("the disk went away");
    throw NotAStdException{};
}
void r_mark() { marks += static_cast<char>(PrgData->GetSLTyp(0)); }

TEST(RunRap, FailureInsideTheProgramIsShownAndTheCallerGoesOn) {
    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    ScopedDispatch tables;
    const RunTimeSettings saved = runTimeSettings();
    // Points the default path at the directory that receives STD.RUN and ODD.RUN; the settings are
    // global, hence the saved copy.
    runTimeSettings().DfltPath = dir.path().string() + "/";
    registerChainCommands(dispatch());
    dispatch().registerCommand(kThrows, r_throws);
    dispatch().registerCommand(kMark, r_mark);
    for (const char* kind : {"STD", "ODD"}) {
        test::RunFileBuilder sub(test::Style::Old);
        sub.command(kMark, Ops().flag('s'));
        sub.command(kThrows, Ops().flag(kind[0]));
        // This mark comes after the throwing command, so an 'x' in the result would mean the
        // sub-program ran on past its failure.
        sub.command(kMark, Ops().flag('x'));
        const auto bytes = sub.build();
        dir.write(std::string(kind) + ".RUN", std::string(bytes.begin(), bytes.end()));
    }
    test::RunFileBuilder b(test::Style::Old);
    b.command(76, Ops().ref('C', b.constAlpha("STD")).ref('N', 1).zeros(11));
    b.command(76, Ops().ref('C', b.constAlpha("ODD")).ref('N', 2).zeros(11));
    // Each run of a sub-program is followed by a mark of the caller's own, which appears only if
    // control comes back.
    b.command(77, Ops().ref('N', 1));
    b.command(kMark, Ops().flag('1'));
    b.command(77, Ops().ref('N', 2));
    b.command(kMark, Ops().flag('2'));
    b.command(87, Ops().zeros(5));
    marks.clear();
    auto main = std::make_unique<TPrgData>(b.build(), "MAIN.RUN", false, nullptr);
    PrgData = main.get();
    ExeRunPrg();
    // Both sub-programs mark 's' and throw, and the caller adds '1' after the first and '2' after
    // the second.
    EXPECT_EQ(marks, "s1s2") << "each sub-program stopped at its failure; the caller went on";
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_NE(host.boxes[0].text.find("STD.RUN"), std::string::npos) << host.boxes[0].text;
    EXPECT_NE(host.boxes[0].text.find("the disk went away"), std::string::npos) << host.boxes[0].text;
    EXPECT_NE(host.boxes[1].text.find("ODD.RUN"), std::string::npos) << host.boxes[1].text;
    // The failed programs must not stay current: the commands after them read their operands
    // through PrgData.
    EXPECT_EQ(PrgData, main.get());
    // PrgData is a plain pointer to the program main owns, so it is cleared before main is
    // destroyed.
    PrgData = nullptr;
    runTimeSettings() = saved;
}

}  // namespace
}  // namespace qv::core
