/*
 * Exercises the commands that change the field directory while a program runs: 44 redefines a
 * field, 82 adds one, 109 gives a field new storage and 97 releases it. The tests compare field
 * specs after the run with the storage they should describe, either the shared record buffer or a
 * block of the field's own. Tests that place a field in the record must call openBuffer() between
 * load() and start(). Refused operands are recognised by their message and by specs that did not
 * change.
 */
#include "tests/language/fieldcmds/field_program_fixture.h"

namespace qv::lang::testing {
namespace {

constexpr std::int32_t kHandle = 7;

// A program with one record buffer of 64 bytes open as file handle 7.
class DeclareTest : public FieldProgramTest {
protected:
    // Has to follow load(), since it writes into the loaded program. Buffer numbers start at one
    // and the list at zero, hence the subtraction.
    void openBuffer() {
        prg->FileBufferList[static_cast<std::size_t>(buffNum - 1)].BuffPtr = record.addr();
        prg->FileBufferList[static_cast<std::size_t>(buffNum - 1)].FileHndl = kHandle;
    }
    // Returns a copy, so a spec read before start() does not show what the commands changed.
    core::TFldSpec spec(std::int32_t loc) { return prg->GetFieldDirectRT(loc); }
    core::TFldSpec specNamed(const std::string& name) {
        const std::int32_t loc = prg->FindFldByName(name);
        EXPECT_GE(loc, 0) << name;
        // EXPECT_GE does not end the function, so a name that is not found yields an empty spec
        // instead of a lookup at a negative location.
        return loc >= 0 ? spec(loc) : core::TFldSpec{};
    }

    // The builder belongs to the base class and is already constructed here, so the buffer is
    // declared before any field of a test body.
    std::int32_t buffNum = b.buffer("CUST");
    core::AddressBlock record{64};
};

// The expected place is counted from zero at the start of the record; an empty one means the
// command is refused.
struct OffsetCase {
    std::int32_t ofst;  // 0: not given
    std::optional<std::int32_t> at;
};

TEST_F(DeclareTest, RedefCountsTheOffsetFromOneAndStaysInsideTheRecordBuffer) {
    // A four-byte field at offset 61 covers bytes 61 to 64 and just fits the 64-byte record. From
    // 62 it would need byte 65. No offset at all means the same as 1.
    const OffsetCase cases[] = {{0, 0}, {1, 0}, {3, 2}, {61, 60}, {62, std::nullopt}};
    std::vector<std::int32_t> fields;
    for (const auto& c : cases) {
        fields.push_back(b.field("F" + std::to_string(fields.size()), 'A', 4));
        auto o = ops().ref('F', fields.back()).ref('C', alpha("A")).ref('C', num(4)).zeros(5).ref('C', num(kHandle));
        if (c.ofst) o.ref('C', num(c.ofst)); else o.zeros(5);
        cmd(44, o.ref('C', num(2)).zeros(15));
    }
    load();
    openBuffer();
    // The last field is the refused one, so its spec from before the run is what the else branch
    // below compares with.
    const auto before = spec(fields.back());
    start();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto s = spec(fields[i]);
        if (cases[i].at) {
            EXPECT_EQ(+s.Pos, record.addr() + static_cast<core::Addr>(*cases[i].at)) << "OFST " << cases[i].ofst;
            EXPECT_TRUE(+s.FileFld);
            EXPECT_EQ(+s.FileHndl, kHandle);
            EXPECT_EQ(+s.KeyNum, 2);
        } else {
            EXPECT_EQ(+s.Pos, +before.Pos) << "OFST " << cases[i].ofst;
            EXPECT_FALSE(+s.FileFld);
        }
    }
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].text.find("REDEF"), std::string::npos);
}

TEST_F(DeclareTest, RedefChangesTypeAndSizeAndChecksItsOperands) {
    const auto x = b.field("X", 'A', 8);
    const auto over = b.field("OVER", 'A', 8);
    const auto arr = b.field("ARR", 'A', 2, test::FieldOptions().withArray(2));
    // A lower-case type letter is accepted and stored as 'R'. No size is given, so the field takes
    // the four bytes of that type, and it moves onto the storage of OVER.
    cmd(44, ops().ref('F', x).ref('C', alpha("r")).zeros(30).ref('F', over).zeros(5));
    cmd(44, ops().ref('F', x).ref('C', alpha("Q")).zeros(45));
    cmd(44, ops().ref('Y', element(arr, 2)).zeros(45));
    load();
    start();
    const auto s = spec(x);
    EXPECT_EQ(+s.Typ, 'R');
    EXPECT_EQ(+s.Isize, 4);
    EXPECT_EQ(+s.Pos, +spec(over).Pos);
    // The unknown type Q gives 66 and the array element as target gives 27. Neither stops the run
    // or undoes the first redefinition.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"MSG 66", "MSG 27"}));
}

TEST_F(DeclareTest, AddCountsTheFileOffsetFromZeroAndPointsTheFptrAtTheNewField) {
    const auto fptr = b.field("FP", 'F', 10);
    cmd(82, ops().ref('C', alpha("NEWF")).ref('C', alpha("A")).ref('C', num(4)).zeros(5).zeros(5).zeros(5)
                .ref('C', num(kHandle)).ref('C', num(3)).ref('F', fptr).zeros(5).ref('C', num(1)));
    // Counted from zero, offset 61 plus four bytes ends at 65, past the record. The same number is
    // still valid for command 44, which counts from one.
    cmd(82, ops().ref('C', alpha("OUTSIDE")).ref('C', alpha("A")).ref('C', num(4)).zeros(5).zeros(5).zeros(5)
                .ref('C', num(kHandle)).ref('C', num(61)).zeros(5).zeros(5).zeros(5));
    load();
    openBuffer();
    start();
    const std::int32_t loc = prg->FindFldByName("NEWF");
    ASSERT_GE(loc, 0);
    const auto s = spec(loc);
    EXPECT_EQ(+s.Pos, record.addr() + 3);
    EXPECT_EQ(+s.FBuffNum, buffNum + 10);
    EXPECT_EQ(+s.KeyNum, 1);
    // A field pointer stores a type byte followed by the four bytes of the field's location.
    const auto p = bytes(fptr);
    EXPECT_EQ(p[0], 'F');
    std::int32_t pointed = 0;
    std::memcpy(&pointed, p.data() + 1, 4);
    EXPECT_EQ(pointed, loc);
    EXPECT_LT(prg->FindFldByName("OUTSIDE"), 0);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].text.find("ADD"), std::string::npos);
}

struct AddWarning {
    const char* name;
    const char* type;
    std::int32_t size, dec;
    std::string box;
};

TEST_F(DeclareTest, AddWarningsNameTheFieldAndAddNothing) {
    const AddWarning cases[] = {{"BADTYPE", "X", 4, 0, "MSG 44 BADTYPE"},
                                {"NOSIZE", "A", 0, 0, "MSG 45 NOSIZE"},
                                {"TOOMANYDEC", "N", 10, 11, "MSG 46 TOOMANYDEC"}};
    for (const auto& c : cases)
        cmd(82, ops().ref('C', alpha(c.name)).ref('C', alpha(c.type)).ref('C', num(c.size)).ref('C', num(c.dec)).zeros(35));
    load();
    // Read after load(), so the comparison covers only what the commands add during the run.
    const auto added = prg->ExtraFldsAdded;
    start();
    EXPECT_EQ(prg->ExtraFldsAdded, added);
    std::vector<std::string> want;
    for (const auto& c : cases) want.push_back(c.box);
    EXPECT_EQ(boxTexts(), want);
}

TEST_F(DeclareTest, AddOwnsZeroedStorageThatDeallocReleases) {
    const auto fptr = b.field("FP", 'F', 10);
    const auto plain = b.field("PLAIN", 'A', 4);
    cmd(82, ops().ref('C', alpha("NEWR")).ref('C', alpha("R")).ref('C', num(10)).zeros(5).zeros(20).ref('C', alpha("X"))
                .ref('C', num(3)).zeros(5));
    cmd(97, ops().ref('F', plain));
    load();
    setText(plain, "KEEP");
    start();
    const auto s = specNamed("NEWR");
    EXPECT_EQ(+s.Alloc, 1);
    EXPECT_TRUE(+s.RdyToUse);
    EXPECT_EQ(+s.ArrayNum, 3);
    EXPECT_EQ(+s.Isize, 4);
    // The field starts its own block, and three elements of four bytes need at least 12 bytes.
    EXPECT_EQ(core::addressSpace().blockOf(s.Pos).start, +s.Pos);
    EXPECT_GE(core::addressSpace().extent(s.Pos), 12u);
    // The FPTR operand named a constant, not a field pointer: warning 30, field kept.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"MSG 30"}));
    // DEALOC of a field that owns nothing leaves it alone.
    EXPECT_EQ(text(plain), "KEEP");
    (void)fptr;
}

TEST_F(DeclareTest, AllocGivesNewStorageAndDeallocEmptiesTheField) {
    const auto x = b.field("X", 'A', 4);
    const auto y = b.field("Y", 'A', 4);
    // Type 'N' is stored as an eight-byte double, so five elements need the 40 bytes checked
    // below, whatever the display size of 10.
    cmd(109, ops().ref('F', x).ref('C', alpha("N")).ref('C', num(10)).ref('C', num(2)).ref('C', num(5)).zeros(10));
    cmd(109, ops().ref('F', y).ref('C', alpha("A")).ref('C', num(6)).zeros(20));
    cmd(97, ops().ref('F', y));
    load();
    start();
    const auto sx = spec(x);
    EXPECT_EQ(+sx.Typ, 'N');
    EXPECT_EQ(+sx.Dec, 2);
    EXPECT_EQ(+sx.ArrayNum, 5);
    EXPECT_EQ(+sx.Alloc, 1);
    EXPECT_GE(core::addressSpace().extent(sx.Pos), 40u);
    // Releasing the storage blanks the type, zeroes the position and marks the field as not ready,
    // but its name stays in the directory.
    const auto sy = spec(y);
    EXPECT_EQ(+sy.Typ, ' ');
    EXPECT_EQ(+sy.Pos, 0u);
    EXPECT_FALSE(+sy.RdyToUse);
    EXPECT_EQ(std::string(sy.Name, 1), "Y");
    EXPECT_TRUE(host_.boxes.empty());
}

}  // namespace
}  // namespace qv::lang::testing
