// A field resolved once and changed before its next use is seen changed at that use, whatever
// path changed it: resolved descriptors never outlive the field list they came from.
#include "core/errors/message_numbers.h"
#include "core/runfile/le_codec.h"
#include "core/runfile/run_file_codec.h"
#include "program_fixture.h"

#include <cstring>
#include <functional>

namespace qv::core::test_program {
namespace {

using test::FieldOptions;
using test::RunFileBuilder;

class ResolvedFieldTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        RunFileBuilder b;
        num = b.field("NUM", 'R', 10);
        name = b.field("NAME", 'A', 8);
        arr = b.field("ARR", 'R', 10, FieldOptions().withArray(3));
        ptr = b.field("PTR", 'F', 5);
        buffered = b.fileField("BUFFD", 'A', 6, "CUSTBUF", 4);
        for (int n : {1, 2, 3}) elem[n] = b.constRefs({{'F', arr}, {'N', n}});
        qElem = b.constRefs({{'F', ptr}, {'N', 2}});
        load(b);
    }
    TGetFldInfo at(char kind, std::int32_t loc) {
        TGetFldInfo i;
        prg->GetFld(kind, loc, i);
        return i;
    }
    // Points PTR at `target`.
    void aim(std::int32_t target) {
        std::uint8_t ref[5] = {'F'};
        storeI32(ref + 1, target);
        std::memcpy(addressSpace().bytes(at('F', ptr).loc, 5).data(), ref, 5);
    }
    std::int32_t num = 0, name = 0, arr = 0, ptr = 0, buffered = 0, qElem = 0;
    std::map<int, std::int32_t> elem;
};

TEST_F(ResolvedFieldTest, EveryWayOfChangingASpecIsSeenAtTheNextUse) {
    const Addr other = addressSpace().allocate(16);
    ASSERT_NE(other, 0u);
    struct Row {
        const char* how;
        std::function<void(TPrgData&, std::int32_t)> change;
    };
    const std::vector<Row> rows = {
        {"ChgFld", [&](TPrgData& p, std::int32_t loc) { p.ChgFld(loc, 'N', 2, 8, 12, other); }},
        {"PutFldSpec", [&](TPrgData& p, std::int32_t loc) {
             TFldSpec f = p.GetFldSpec(loc);
             f.Typ = 'N'; f.Dec = 2; f.Isize = 8; f.Dsize = 12; f.Pos = other;
             p.PutFldSpec(loc, f);
         }},
        {"PutFieldDirectRT", [&](TPrgData& p, std::int32_t loc) {
             TFldSpec f = p.GetFieldDirectRT(loc);
             f.Typ = 'N'; f.Dec = 2; f.Isize = 8; f.Dsize = 12; f.Pos = other;
             p.PutFieldDirectRT(loc, f);
         }},
        {"PutFieldDirect", [&](TPrgData& p, std::int32_t loc) {
             TFldSpec f = p.GetFieldDirect(loc / 77);
             f.Typ = 'N'; f.Dec = 2; f.Isize = 8; f.Dsize = 12; f.Pos = other;
             p.PutFieldDirect(loc / 77, f);
         }},
        // What a run-time compile and its rollback do: replace specs in the list itself.
        {"ChangeFieldList", [&](TPrgData& p, std::int32_t loc) {
             TFldSpec& f = p.ChangeFieldList()[static_cast<std::size_t>(loc / 77)];
             f.Typ = 'N'; f.Dec = 2; f.Isize = 8; f.Dsize = 12; f.Pos = other;
         }},
        {"whole list replaced", [&](TPrgData& p, std::int32_t loc) {
             std::vector<TFldSpec> copy = p.FieldList();
             TFldSpec& f = copy[static_cast<std::size_t>(loc / 77)];
             f.Typ = 'N'; f.Dec = 2; f.Isize = 8; f.Dsize = 12; f.Pos = other;
             p.ChangeFieldList() = copy;
         }},
    };
    for (const Row& r : rows) {
        SetUp();
        const TGetFldInfo before = at('F', num);
        EXPECT_EQ(before.typ, 'R') << r.how;
        EXPECT_EQ(at('F', num).loc, before.loc) << r.how;   // a second use before the change
        const auto generation = prg->FieldGeneration();
        r.change(*prg, num);
        EXPECT_GT(prg->FieldGeneration(), generation) << r.how;
        const TGetFldInfo after = at('F', num);
        EXPECT_EQ(after.typ, 'N') << r.how;
        EXPECT_EQ(after.loc, other) << r.how;
        EXPECT_EQ(after.isize, 8) << r.how;
        EXPECT_EQ(after.dsize, 12) << r.how;
        EXPECT_EQ(after.dec, 2) << r.how;
        EXPECT_EQ(prg->LastFldLoc, num) << r.how;
    }
    prg.reset();
    addressSpace().release(other);
}

TEST_F(ResolvedFieldTest, BindingAndClosingABufferAreSeen) {
    TGetFldInfo i;
    EXPECT_THROW(prg->GetFld('F', buffered, i), RunError);   // not bound yet
    const Addr buf = addressSpace().allocate(32);
    ASSERT_NE(buf, 0u);
    prg->FileBufferList[0] = {};
    std::memcpy(prg->FileBufferList[0].Name, "CUSTBUF ", 8);
    prg->UpdateFields(1, buf, 7);
    EXPECT_EQ(at('F', buffered).loc, buf + 4);
    EXPECT_EQ(at('F', buffered).fileHndl, 7);
    prg->CloseFields(7, buf);
    try {
        prg->GetFld('F', buffered, i);
        ADD_FAILURE() << "a closed file's field still resolves";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), unallocated_fld);
    }
    // Bound again to a buffer elsewhere (the record buffer moved).
    const Addr moved = addressSpace().allocate(32);
    ASSERT_NE(moved, 0u);
    prg->UpdateFields(1, moved, 8);
    EXPECT_EQ(at('F', buffered).loc, moved + 4);
    prg.reset();
    addressSpace().release(buf);
    addressSpace().release(moved);
}

TEST_F(ResolvedFieldTest, FieldsAddedWhileRunningAndGrownListsResolve) {
    EXPECT_EQ(at('F', num).typ, 'R');
    // Adding past the free slots grows the list; every field still resolves as before.
    std::vector<std::int32_t> added;
    for (int n = 0; n < 9; ++n) {
        TFldSpec f{};
        setPadded(f.Name, "ADDED" + std::to_string(n));
        f.Typ = 'R';
        f.Dsize = 10;
        f.Isize = 4;
        const std::int32_t idx = prg->AddNewFld(f);
        // A slot is filled and then given storage, the way ADD does.
        prg->ChgFld(idx * 77, 'R', 0, 4, 10, addressSpace().allocate(4));
        added.push_back(idx * 77);
        EXPECT_EQ(at('F', idx * 77).typ, 'R');
    }
    EXPECT_EQ(at('F', num).typ, 'R');
    EXPECT_EQ(at('F', num).loc, Addr{prg->GetFldSpec(num).Pos});
    for (std::int32_t loc : added) {
        const Addr a = at('F', loc).loc;
        EXPECT_EQ(a, Addr{prg->GetFldSpec(loc).Pos});
        prg->ChgFld(loc, 0, 0, 0, 0, 0);   // freed again: no longer ready
        TGetFldInfo i;
        EXPECT_THROW(prg->GetFld('F', loc, i), RunError);
        addressSpace().release(a);
    }
}

TEST_F(ResolvedFieldTest, ElementsAndMacrosFollowWhatTheyNameAtEachUse) {
    const TGetFldInfo base = at('F', arr);
    EXPECT_EQ(at('Y', elem[2]).loc, base.loc + 4);
    // The element's storage moves with its array.
    const Addr moved = addressSpace().allocate(12);
    ASSERT_NE(moved, 0u);
    prg->ChgFld(arr, 'R', 0, 4, 10, moved);
    EXPECT_EQ(at('Y', elem[2]).loc, moved + 4);
    EXPECT_EQ(at('Y', elem[3]).loc, moved + 8);
    // A macro follows the designation stored in it, not the one it had last time.
    aim(num);
    EXPECT_EQ(at('M', ptr).loc, at('F', num).loc);
    aim(name);
    EXPECT_EQ(at('M', ptr).loc, at('F', name).loc);
    EXPECT_EQ(at('M', ptr).typ, 'A');
    // An element through a macro: bounds follow the array designated now.
    aim(arr);
    EXPECT_EQ(at('q', qElem).loc, moved + 4);
    aim(num);
    TGetFldInfo i;
    EXPECT_THROW(prg->GetFld('q', qElem, i), RunError);   // NUM is no array of two
    prg.reset();
    addressSpace().release(moved);
}

TEST_F(ResolvedFieldTest, AnotherProgramsChangesDoNotLeakIntoThisOne) {
    RunFileBuilder b;
    const auto theirs = b.field("NUM", 'A', 3);
    TPrgData other(b.build(), "OTHER.RUN", true, nullptr);
    ASSERT_TRUE(other.ProgramFound);
    EXPECT_EQ(theirs, num);   // same location in both programs
    EXPECT_EQ(at('F', num).typ, 'R');
    TGetFldInfo i;
    other.GetFld('F', theirs, i);
    EXPECT_EQ(i.typ, 'A');
    EXPECT_EQ(at('F', num).typ, 'R');
}

}  // namespace
}  // namespace qv::core::test_program
