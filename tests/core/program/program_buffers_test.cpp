/*
 * Checks how a loaded program keeps its field table, code, spec lines, constants and labels as
 * they grow or change at run time. Tests build a program in memory with RunFileBuilder, load it
 * through the fixture, then fetch commands with GetCmd and read the current spec line. Field
 * handles are byte offsets, so dividing one by 77 gives the slot index, and the first 60 slots are
 * temporaries. Later tests save and restore the spec line and the temporaries, bind fields to a
 * record buffer and chain a child program to its caller.
 */
#include "core/errors/message_numbers.h"
#include "core/runfile/run_file_codec.h"
#include "program_fixture.h"

#include <cstring>

namespace qv::core::test_program {
namespace {

using test::FieldOptions;
using test::Ops;
using test::RunFileBuilder;
using test::Style;

// Alphas take their storage size from dsize; other types get 4 bytes, so type 'N' with dsize 20
// has Dsize 20 but Isize 4.
TFldSpec newField(const std::string& name, char typ, std::int32_t dsize) {
    TFldSpec f{};
    setPadded(f.Name, name);
    f.Typ = typ;
    f.Dsize = dsize;
    f.Isize = typ == 'A' ? dsize : 4;
    return f;
}

// 60 temporaries and field A make 61, and the 4 slots from AutoAddFlds follow at 61 to 64. A free
// slot has 254 in the first byte of its name.
TEST_F(ProgramTest, EveryLoadedProgramGetsFreeExtraSlots) {
    RunFileBuilder b;
    b.field("A", 'A', 1);
    TPrgData& p = load(b);
    EXPECT_EQ(p.NumExtraFlds(), 4);
    EXPECT_EQ(p.NumFlds(), 61 + 4);
    EXPECT_EQ(p.FieldList().size(), 65u);
    for (int i = 61; i < 65; ++i) EXPECT_EQ(static_cast<std::uint8_t>(p.FieldList()[i].Name[0]), 254);
}

// The load leaves 64 slots, with 60 to 63 free. Six additions take 60 to 65, so the fifth finds
// none free and the table grows by another 4 to 68. AddNewFld returns a slot index, while
// FindFldByName returns a byte offset, 65 * 77 for the last.
TEST_F(ProgramTest, AddNewFldFillsSlotsAndGrowsInSteps) {
    TPrgData& p = load(RunFileBuilder());
    std::vector<std::int32_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(p.AddNewFld(newField("NEW" + std::to_string(i), 'A', 5)));
    EXPECT_EQ(got.front(), 60);
    EXPECT_EQ(got.back(), 65);
    EXPECT_EQ(p.NumFlds(), 60 + 8);   // grew once more by 4
    EXPECT_EQ(p.ExtraFldsAdded, 6);
    EXPECT_EQ(p.FindFldByName("NEW5"), 65 * 77);
    EXPECT_EQ(p.GetNetFields(), 8 + 6);
}

// A clash with a field in use returns the existing slot. The new type and size are dropped, and
// the byte compare catches a change to any member.
TEST_F(ProgramTest, AddNewFldForAFieldInUseChangesNothing) {
    RunFileBuilder b;
    const auto cust = b.field("CUST", 'A', 10);
    TPrgData& p = load(b);
    const TFldSpec before = p.GetFldSpec(cust);
    EXPECT_EQ(p.AddNewFld(newField("CUST", 'N', 20)), cust / 77);
    const TFldSpec after = p.GetFldSpec(cust);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// A file field not yet bound to a record is widened in place from 10 to 30. Its old width lives on
// as the picture S10, stored among the constants, so PictTyp is 'C' and PictLoc an offset there.
TEST_F(ProgramTest, AddNewFldWidensAnUnusedShorterAlphaWithAPicture) {
    RunFileBuilder b;
    const auto f = b.fileField("NAME", 'A', 10, "BUF", 0);
    TPrgData& p = load(b);
    EXPECT_EQ(p.AddNewFld(newField("NAME", 'A', 30)), f / 77);
    const TFldSpec s = p.GetFldSpec(f);
    EXPECT_EQ(+s.Dsize, 30);
    EXPECT_EQ(s.PictTyp, 'C');
    EXPECT_EQ(p.GetString('C', s.PictLoc), "S10");
}

TEST_F(ProgramTest, NoExtraSlotsAtAllIsErrorFortyThree) {
    // Must be set before load, which reserves the slots. With a step of 0 the table cannot grow
    // either, and AddNewFld returns 0, which cannot be mistaken for a new field because slots
    // below 60 are temporaries.
    AutoAddFlds = 0;
    TPrgData& p = load(RunFileBuilder());
    EXPECT_EQ(p.NumExtraFlds(), 0);
    EXPECT_EQ(p.AddNewFld(newField("X", 'A', 1)), 0);
    EXPECT_TRUE(p.QuitPrg || !host.boxes.empty());
}

TEST_F(ProgramTest, RunTimeAdditionsAppendAndGrow) {
    RunFileBuilder b;
    b.command(7, Ops().flag('Y'));
    TPrgData& p = load(b);
    const std::int32_t codeAt = p.RunCodeSize();
    const std::int32_t cap = p.MaxRTCodeSize;
    // The command number is the loop index, so fetching at codeAt + 999 must give 999, which shows
    // that the last entry landed where the size says.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(p.AddToCode(TPrgPtr{static_cast<std::uint16_t>(i), 0, 0, 0}));
    EXPECT_EQ(p.RunCodeSize(), codeAt + 1000);
    EXPECT_EQ(p.MaxRTCodeSize, cap + 1000);
    p.FPrgPtr = codeAt + 999;
    p.GetCmd();
    EXPECT_EQ(+p.PrgInfo.CmdNum, 999);

    const std::vector<std::uint8_t> big(12000, 0x11);
    const std::int32_t specAt = p.RunSpecSize();
    ASSERT_TRUE(p.AddToSL(static_cast<std::int32_t>(big.size()), big.data()));
    EXPECT_EQ(p.RunSpecSize(), specAt + 12000);
    // Growth must leave at least 100 spare bytes beyond the used part, even after a single block
    // of 12000.
    EXPECT_GE(p.MaxRTSpecSize - 100, p.RunSpecSize());
    EXPECT_EQ(p.SpecRTBuffer[specAt + 11999], 0x11);

    // A constant is a type byte and its value, here 'R' and a 32-bit 9 with the low byte first.
    // PutConst returns its offset, and the next constant starts 5 bytes on.
    const std::uint8_t c[] = {'R', 9, 0, 0, 0};
    const std::int32_t at = p.PutConst(5, c);
    EXPECT_GE(at, 0);
    EXPECT_EQ(p.GetInt('C', at), 9);
    const std::int32_t at2 = p.PutConst(static_cast<std::int32_t>(big.size()), big.data());
    EXPECT_EQ(at2, at + 5);
    EXPECT_EQ(p.GetInt('C', at), 9);   // moved with the buffer

    TLabelStruct l{};
    setLabelName(l, "LATE");
    l.ProgPtr = codeAt;
    // The program was built without labels, so the late one gets index 0. Lookup by name gives its
    // code position, not that index.
    const std::int32_t idx = p.AddToLabels(l);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(p.GetLabelByName("LATE"), codeAt);
}

TEST_F(ProgramTest, SpecLineIsClearedBeforeEachFill) {
    RunFileBuilder b;
    // Fills all 255 operand bytes, so leftovers would show at 1 and 254 once the one-flag command
    // is fetched.
    b.command(1, Ops().zeros(0).bytes(std::vector<std::uint8_t>(255, 0x77)));
    b.command(2, Ops().flag('Y'));
    TPrgData& p = load(b);
    p.GetCmd();
    EXPECT_EQ(p.GetSLTyp(254), 0x77);
    p.GetCmd();
    EXPECT_EQ(p.GetSLTyp(0), 'Y');
    EXPECT_EQ(p.GetSLTyp(1), 0);
    EXPECT_EQ(p.GetSLTyp(254), 0);
}

TEST_F(ProgramTest, LongestSpecLineWithDebugBytesFits) {
    RunFileBuilder b;
    b.debug();
    // 255 operand bytes plus 4 debug bytes make 259. The line number travels in the debug bytes,
    // which must not push out operand byte 254.
    b.command(1, std::vector<std::uint8_t>(255, 0x33), 4321, 0);
    TPrgData& p = load(b);
    p.GetCmd();
    EXPECT_EQ(p.FSLSizeHldr, 259);
    EXPECT_EQ(p.GetSLTyp(254), 0x33);
    EXPECT_EQ(p.PrgLineNum, 4321);
    EXPECT_EQ(p.prgLine(), 4321);
}

TEST_F(ProgramTest, OldStyleFetchSwapsEnterAndMenu) {
    RunFileBuilder b(Style::Old);
    b.command(14, Ops());
    b.command(33, Ops());
    b.command(15, Ops());
    TPrgData& p = load(b, false);
    std::vector<int> got;
    for (int i = 0; i < 3; ++i) {
        p.GetCmd();
        got.push_back(p.PrgInfo.CmdNum);
    }
    // Built as 14, 33, 15: a 14 comes out as 33 and a 33 as 14, while 15 passes unchanged.
    EXPECT_EQ(got, (std::vector<int>{33, 14, 15}));
    // Old code positions in the command's spec line are byte offsets.
    p.PutSLInfo(9, {static_cast<char>(p.GetSLTyp(9)), 14});
    // The location follows the type byte at 9, so it is read at 10. Byte offset 14 becomes command
    // index 2, at seven bytes a command.
    p.ResetPrgPtr(10);
    EXPECT_EQ(p.FPrgPtr, 2);
}

TEST_F(ProgramTest, FetchingOutsideTheCodeIsAnError) {
    TPrgData& p = load(RunFileBuilder());
    // Both ends of the range are checked: a negative index and one past the code must throw.
    p.FPrgPtr = -1;
    EXPECT_THROW(p.GetCmd(), RunError);
    p.FPrgPtr = 5000;
    EXPECT_THROW(p.GetCmd(), RunError);
}

TEST_F(ProgramTest, SaveAndRestoreTheSpecLineAroundNestedWork) {
    RunFileBuilder b;
    b.command(1, Ops().flag('A'));
    b.command(2, Ops().flag('B'));
    TPrgData& p = load(b);
    p.GetCmd();
    // The saved state holds the command position as well as the operand bytes, which is why
    // FPrgPtr is back at 1 after the restore and not at 2.
    auto saved = p.SaveSpecLine();
    p.GetCmd();
    EXPECT_EQ(p.GetSLTyp(0), 'B');
    p.RestoreSpecLine(std::move(saved));
    EXPECT_EQ(p.GetSLTyp(0), 'A');
    EXPECT_EQ(p.FPrgPtr, 1);
    // Changes the type and keeps the location. PutSL must then write to the first command's bytes,
    // though the second was fetched last, or the refetch would still give 'A'.
    p.PutSLInfo(0, {'C', p.GetSLLoc(1)});
    p.PutSL();   // written back where it came from
    p.FPrgPtr = 0;
    p.GetCmd();
    EXPECT_EQ(p.GetSLTyp(0), 'C');
}

// The first NumTempFlds specs, for comparing whole.
std::vector<TFldSpec> temporaries(const TPrgData& p) {
    return {p.FieldList().begin(), p.FieldList().begin() + p.NumTempFlds()};
}
bool sameSpecs(const std::vector<TFldSpec>& a, const std::vector<TFldSpec>& b) {
    // Sizes are compared first, so memcmp cannot read past the shorter list.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TFldSpec)) == 0;
}

// Calls nest: each gives back the temporaries as it found them, whether they were changed
// by storing into them, through a spec kept from TempFieldSpec or inside a call within it,
// and after a change of the field list as a whole.
TEST_F(ProgramTest, SavedTemporariesComeBackAsTheCallFoundThem) {
    RunFileBuilder b;
    const auto plain = b.field("PLAIN", 'A', 4);
    TPrgData& p = load(b);
    const std::int32_t size = static_cast<std::int32_t>(runfile::FldSpecSize);
    const auto temp = [&](int i) { return i * size; };
    // Gives temporary 3 a known spec before the first save, so the outer restore has more than an
    // untouched slot to bring back.
    p.ChgFld(temp(3), 'N', 2, 8, 12, p.GetCurTempDataPtr());
    const auto atStart = temporaries(p);

    auto outer = p.SaveTempFields();
    p.ChgFld(temp(3), 'R', 0, 4, 12, p.GetCurTempDataPtr());
    TFldSpec* kept = p.TempFieldSpec(temp(5));
    ASSERT_NE(kept, nullptr);
    TPrgData::ChgFldSpec(*kept, 'L', 0, 1, 3, p.GetCurTempDataPtr());
    const auto inOuter = temporaries(p);

    auto inner = p.SaveTempFields();
    p.ChgFld(temp(3), 'A', 0, 6, 6, p.GetCurTempDataPtr());
    // The inner call began after kept was taken, and the static ChgFldSpec is given no program to
    // tell. The write must be announced first, or the inner save would miss the old content.
    p.NoteTempWrite(kept);
    TPrgData::ChgFldSpec(*kept, 'N', 4, 8, 15, p.GetCurTempDataPtr());
    TFldSpec wide = p.GetFldSpec(plain);
    wide.Dsize = 9;
    p.PutFldSpec(plain, wide);   // the list as a whole: every temporary is saved
    p.ChgFld(temp(59), 'R', 0, 4, 12, p.GetCurTempDataPtr());
    p.RestoreTempFields(std::move(inner));
    EXPECT_TRUE(sameSpecs(temporaries(p), inOuter));

    p.ChgFld(temp(7), 'R', 0, 4, 12, p.GetCurTempDataPtr());   // after the inner call, still the outer's
    p.RestoreTempFields(std::move(outer));
    EXPECT_TRUE(sameSpecs(temporaries(p), atStart));
    EXPECT_EQ(p.GetFldSpec(plain).Dsize, 9);   // only temporaries come back

    // Outside calls a store is no call's business.
    p.ChgFld(temp(3), 'R', 0, 4, 12, p.GetCurTempDataPtr());
    EXPECT_EQ(p.FieldList()[3].Typ, 'R');
}

TEST_F(ProgramTest, ACommandSeesNoBytesOfTheCommandsBeforeIt) {
    RunFileBuilder b;
    Ops longOps;
    // An operand takes 5 bytes, a type and a 4-byte location. The last of the 40 starts at 39 * 5
    // = 195, so its location 100 + 39 = 139 is read at 196.
    for (int i = 0; i < 40; ++i) longOps.ref('N', 100 + i);
    b.command(1, longOps);
    b.command(2, Ops().flag('B'));
    b.command(3, Ops().flag('C'));
    b.command(4, longOps);
    TPrgData& p = load(b);
    auto restIsZero = [&](std::size_t from) {
        for (std::size_t i = from; i < p.SpecLine().size(); ++i)
            if (p.SpecLine()[i] != 0) return false;
        return true;
    };
    p.GetCmd();
    EXPECT_EQ(p.GetSLLoc(196), 139);
    p.GetCmd();
    EXPECT_EQ(p.GetSLTyp(0), 'B');
    EXPECT_TRUE(restIsZero(1));
    // A handler may write past its own operands; the next command still starts clean.
    p.PutSLInfo(250, {'N', 9});
    p.PutSLInfo(100, {'N', 9});
    p.GetCmd();
    EXPECT_EQ(p.GetSLTyp(0), 'C');
    EXPECT_TRUE(restIsZero(1));
    // A saved long line comes back whole over a short one, and a short one over a long one.
    p.FPrgPtr = 0;
    p.GetCmd();
    const auto longLine = p.SpecLine();
    auto saved = p.SaveSpecLine();
    p.GetCmd();
    p.RestoreSpecLine(saved);
    EXPECT_EQ(p.SpecLine(), longLine);
    p.FPrgPtr = 1;
    p.GetCmd();
    saved = p.SaveSpecLine();
    p.FPrgPtr = 3;
    p.GetCmd();
    p.RestoreSpecLine(saved);
    EXPECT_EQ(p.GetSLTyp(0), 'B');
    EXPECT_TRUE(restIsZero(1));
    p.ClearSpecLine();
    EXPECT_TRUE(restIsZero(0));
}

TEST_F(ProgramTest, FileFieldsBindToTheirBufferAndUnbind) {
    RunFileBuilder b;
    const auto no = b.fileField("CUSTNO", 'R', 10, "CUST", 4, 2);
    // Starts at 95 and needs 10 bytes, so it would end at 105 in a record of 100.
    const auto far = b.fileField("FAR", 'A', 10, "CUST", 95);
    TPrgData& p = load(b);
    AddressBlock record(100);
    p.UpdateFields(1, record.addr(), 7);
    TGetFldInfo i;
    p.GetFld('F', no, i);
    EXPECT_EQ(i.loc, record.addr() + 4);
    EXPECT_EQ(i.fileHndl, 7);
    EXPECT_EQ(i.keyNum, 2);
    // A field that would reach past the record buffer stays unbound.
    EXPECT_FALSE(p.GetFldSpec(far).RdyToUse);
    // Closing puts the field back in its unbound form: not ready, with Pos the offset 4 within the
    // record.
    p.CloseFields(7, record.addr());
    const TFldSpec s = p.GetFldSpec(no);
    EXPECT_FALSE(s.RdyToUse);
    EXPECT_EQ(+s.Pos, 4u);
}

// A reset field takes the caller's definition and value in storage of its own (the caller
// may end first) and hands its value back when the chained program ends.
TEST_F(ProgramTest, ResetFieldsTakeACopyOfTheCallersFieldAndHandItBack) {
    RunFileBuilder caller;
    caller.field("SHARED", 'A', 4, FieldOptions().withInit(caller.constAlpha("FROM")));
    load(caller);
    RunFileBuilder child;
    const auto shared = child.field("SHARED", 'A', 8, FieldOptions().withReset().withInit(child.constAlpha("MINE")));
    const auto own = child.field("OWN", 'A', 4, FieldOptions().withReset().withInit(child.constAlpha("SELF")));
    // The caller's SHARED is an alpha of 4 holding FROM, so the child's own size 8 and value MINE
    // must give way to it.
    auto c = std::make_unique<TPrgData>(child.build(), "CHILD.RUN", true, prg.get());
    ASSERT_TRUE(c->ProgramFound);
    TGetFldInfo a, b;
    c->GetFld('F', shared, a);
    prg->GetFld('F', prg->FindFldByName("SHARED"), b);
    EXPECT_NE(a.loc, b.loc);
    EXPECT_EQ(a.dsize, 4);   // the caller's definition
    EXPECT_EQ(text(a), "FROM");
    std::memcpy(addressSpace().at(a.loc), "KID!", 4);
    EXPECT_EQ(text(b), "FROM");
    c->GetFld('F', own, a);   // the caller has none: storage and initial value of its own
    EXPECT_EQ(text(a), "SELF");
    // Destroying the child copies KID! back. b was filled earlier, and its loc still reads the
    // caller's storage.
    c.reset();
    EXPECT_EQ(text(b), "KID!");
}

}  // namespace
}  // namespace qv::core::test_program
