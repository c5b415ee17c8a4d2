/*
 * Checks commands whose result is a change of state rather than a path: pointer fields, the
 * company code, list and message flags, caps lock and the word wrap memo. Field values are set
 * after load, since storage exists only for a loaded program, and results are read from raw
 * storage, the control state or the recorded screen calls. Some tests put a second program in the
 * same fixture by replacing the builder, dropping the old program and loading again. The last test
 * calls the word wrapper directly, without a program.
 */
#include "program_fixture.h"

#include "core/control/control_state.h"
#include "core/control/keyboard_lock.h"
#include "core/control/word_wrapper.h"
#include "core/runfile/run_file_codec.h"
#include "core/services/screen_services.h"
#include "tests/support/recording_screen_services.h"

namespace qv::core::testing {
namespace {

using test::Ops;

class PointerCommands : public ProgramFixture {
protected:
    test::RecordingScreenServices screens_;
    // Declared after screens_, which it refers to, so it is also destroyed first.
    ScopedScreenServices screensScope_{screens_};
};

// Command 18 acts by the type of its first field: F receives the reference, P the resolved
// address, type and sizes, and an R field is left alone. The form is refreshed in all three cases,
// hence the count of 3.
TEST_F(PointerCommands, PointerFieldsTakeTheReferenceOrTheResolvedTargetAndTheFormRefreshes) {
    const auto target = b.field("CUST", 'A', 20);
    const auto fp = b.field("FP", 'F', 5);
    const auto pp = b.field("PP", 'P', 14);
    const auto other = b.field("R", 'R', 10);
    cmd(18, Ops().ref('F', fp).ref('F', target));
    cmd(18, Ops().ref('F', pp).ref('F', target));
    cmd(18, Ops().ref('F', other).ref('F', target));
    quit();
    load();
    // A known value shows that the command did not write into the R field.
    setInt(other, 77);
    run();
    // The F field holds the kind letter and the location number the builder gave for CUST, not the
    // address of its data. That address is what the P field holds, compared below with what
    // field() resolves.
    const TSpecLinePtr r = decodeSpecLinePtr(storage(fp).data());
    const char refKind = r.Typ;
    const std::int32_t refLoc = r.Loc;
    EXPECT_EQ(refKind, 'F');
    EXPECT_EQ(refLoc, target);
    const TPPtr p = decodePPtr(storage(pp).data());
    const TGetFldInfo t = field(target);
    const std::uint32_t ptrLoc = p.Loc;
    const char ptrTyp = p.Typ;
    const std::int32_t ptrIsize = p.Isize, ptrDsize = p.Dsize;
    EXPECT_EQ(ptrLoc, t.loc);
    EXPECT_EQ(ptrTyp, 'A');
    EXPECT_EQ(ptrIsize, 20);
    EXPECT_EQ(ptrDsize, 20);
    EXPECT_EQ(getInt(other), 77);
    EXPECT_EQ(std::count(screens_.calls.begin(), screens_.calls.end(), "RefreshForm"), 3);
}

class StateCommands : public ProgramFixture {};

TEST_F(StateCommands, CompanyCodeGetAndSet) {
    const auto f = b.field("CO", 'A', 2);
    const auto n = b.field("N", 'R', 10);
    cmd(43, Ops().ref('F', f).flag('S'));
    cmd(43, Ops().ref('F', n).flag('S'));   // not alpha: warning, code kept
    quit();
    load();
    CompanyCode() = "XY";
    // An empty text fills the two-character field with blanks, so the code becomes two blanks
    // rather than an empty string.
    setText(f, "");
    run();
    EXPECT_EQ(CompanyCode(), "  ");
    // One box for two commands: setting from the alpha field gives no warning, setting from the
    // number field gives one.
    EXPECT_EQ(host_.boxes.size(), 1u);

    // The company code is not part of the program, so it can be set before the second program is
    // loaded.
    CompanyCode() = "AB";
    b = test::RunFileBuilder(test::Style::Windows);
    const auto g = b.field("CO", 'A', 4);
    cmd(43, Ops().ref('F', g).flag('G'));
    quit();
    prg.reset();
    load();
    run();
    // The code is two characters and the field four, so the rest of the field is blank.
    EXPECT_EQ(getText(g), "AB  ");
}

TEST_F(StateCommands, FlagsAreSetAndPrintAllFollowsItsFlag) {
    for (std::uint16_t c : {143, 161, 162, 186, 144, 163, 156, 160}) cmd(c, Ops());
    cmd(142, Ops().flag('Y'));
    cmd(107, Ops());
    quit();
    load();
    // Starts away from 0 so that the later check proves the run cleared it.
    prg->LastErrorNum = 12;
    run();
    const ProgramControlState& s = controlState(*prg);
    EXPECT_TRUE(s.NoRDList && s.DoAutoNew && s.AutoIncList && s.AutoDecList && s.DoListQuit && s.NoRestartList);
    EXPECT_TRUE(s.PrintAll);
    EXPECT_EQ(prg->LastErrorNum, 0);
    // Reading this flag consumes it, so the order of these two checks matters.
    EXPECT_TRUE(prg->NoVldMsg());
    EXPECT_FALSE(prg->NoVldMsg());   // one-shot
    EXPECT_TRUE(prg->DoAutoEnter());

    b = test::RunFileBuilder(test::Style::Windows);
    cmd(142, Ops().flag('N'));
    quit();
    prg.reset();
    load();
    // Set beforehand so that the N flag has to clear it; a false left over from loading would
    // prove nothing.
    controlState(*prg).PrintAll = true;
    run();
    EXPECT_FALSE(controlState(*prg).PrintAll);
}

// The caps lock state is read without the program and outlasts it, so the second program has to
// switch off what the first one switched on.
TEST_F(StateCommands, KbdupSetsCapsLock) {
    cmd(159, Ops().flag('Y'));
    quit();
    loadAndRun();
    EXPECT_TRUE(standInCapsLock());
    b = test::RunFileBuilder(test::Style::Windows);
    cmd(159, Ops().flag('N'));
    quit();
    prg.reset();
    loadAndRun();
    EXPECT_FALSE(standInCapsLock());
}

TEST_F(StateCommands, WrapFillsTheMemoAndRewrapFollowsTheField) {
    const auto f = b.field("NOTE", 'A', 31);
    const auto n = b.field("N", 'R', 10);
    cmd(134, Ops().zeros(5));                           // 0: REWRAP before any WRAP: nothing
    cmd(133, Ops().ref('F', f).ref('N', 10).zeros(5));  // 1: WRAP at 10 columns
    quit();                                             // 2
    cmd(134, Ops().zeros(5));                           // 3
    quit();                                             // 4
    cmd(133, Ops().ref('F', n).ref('N', 10).zeros(5));  // 5: a number field is remembered, not wrapped
    cmd(134, Ops().zeros(5));                           // 6
    quit();
    load(false);
    // 31 characters: the last one is not part of the text.
    setText(f, "the quick brown fox jumps overX");
    run();
    // A reference, so the checks after the later runs see the updated memo.
    const WrapMemo& memo = controlState(*prg).Memo;
    EXPECT_EQ(memo.width, 10);
    // At width 10, "the quick" takes 9 columns and "brown" no longer fits. "jumps over" takes
    // exactly 10 and stays on one line; the X in column 31 is dropped.
    EXPECT_EQ(memo.lines, (std::vector<std::string>{"the quick", "brown fox", "jumps over"}));
    setText(f, "abcdefghijklmnopqrstuvwxyz");
    // Only the REWRAP at 3 runs, so it has to take the field and the width of 10 from the earlier
    // WRAP. The 26 letters have no blank and are cut into 10, 10 and 6.
    run(3);
    EXPECT_EQ(memo.lines, (std::vector<std::string>{"abcdefghij", "klmnopqrst", "uvwxyz"}));
    // WRAP on a number field replaces the remembered field but not the lines, and the REWRAP after
    // it leaves them as they were too.
    run(5);
    const std::int32_t remembered = prg->WrapFldSpec.Loc;
    EXPECT_EQ(remembered, n);
    EXPECT_EQ(memo.lines, (std::vector<std::string>{"abcdefghij", "klmnopqrst", "uvwxyz"}));
}

// Empty text gives no lines at all, not one empty line. Trailing blanks vanish, and a word longer
// than the width is cut, so 8 letters at width 3 give 3, 3 and 2. Both CR LF and LF end a line; a
// final line end adds no line, while two in a row keep the empty line between them.
TEST(CellWordWrapper, BreaksAtBlanksCutsLongWordsAndKeepsLineEnds) {
    const CellWordWrapper w;
    EXPECT_EQ(w.wrap("", 5), std::vector<std::string>{});
    EXPECT_EQ(w.wrap("ab cd ef  ", 5), (std::vector<std::string>{"ab cd", "ef"}));
    EXPECT_EQ(w.wrap("abcdefgh", 3), (std::vector<std::string>{"abc", "def", "gh"}));
    EXPECT_EQ(w.wrap("a\r\nb\nc\r\n", 5), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(w.wrap("a\n\nb", 5), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace qv::core::testing
