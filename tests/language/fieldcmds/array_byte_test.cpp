/*
 * Runs commands 25, 29, 42 and 123 through the interpreter: changes to array elements, raw byte
 * copies, overwriting or inserting text, and deleting characters. A test declares fields and
 * queues commands on the builder, calls load(), writes starting contents where it needs them, then
 * calls start() and compares stored bytes and message boxes. Contents have to wait for load(),
 * because the program that holds the field storage exists only from then on. The byte copy tests
 * also install an object that supplies two numbered memory areas.
 */
#include "core/program/program_seams.h"
#include "tests/language/fieldcmds/field_program_fixture.h"

namespace qv::lang::testing {
namespace {

using core::TSpecLinePtr;

// A start of 0 addresses the array as a whole instead of one element, and times of 0 leaves that
// operand empty. For 'A' and 'S' val is the amount; for 'D' and 'I' it is how many places the
// elements move.
struct UpdtaCase {
    const char* name;
    char mode;
    std::int32_t start, times, val;
    std::vector<std::int32_t> after;
};

class UpdtaTest : public FieldProgramTest, public ::testing::WithParamInterface<UpdtaCase> {};

TEST_P(UpdtaTest, ChangesTheElementsFromTheAddressedOne) {
    const auto& c = GetParam();
    const auto arr = b.field("ARR", 'R', 10, test::FieldOptions().withArray(5));
    const auto first = c.start > 0 ? TSpecLinePtr{'Y', element(arr, c.start)} : TSpecLinePtr{'F', arr};
    auto o = ops().ref('C', list({first})).flag(c.mode);
    // Five zero bytes fill the place of one operand that is not given: a type byte and four
    // location bytes.
    if (c.times) o.ref('C', num(c.times)); else o.zeros(5);
    o.ref('C', num(c.val));
    cmd(25, o);
    load();
    setElements<std::int32_t>(arr, {1, 2, 3, 4, 5});
    start();
    EXPECT_EQ(elements<std::int32_t>(arr), c.after);
}

// For 'A', 'S' and 'C' the times operand counts elements, so start 3 with times 2 changes elements
// 3 and 4, and 9 from element 4 stops at the array end. For 'I' it is the number of the last
// element in the range: start 2 with 4 shifts inside elements 2 to 4, the old 4 drops out and the
// 5 stays put.
INSTANTIATE_TEST_SUITE_P(
    Modes, UpdtaTest,
    ::testing::Values(UpdtaCase{"AddTwoFromThree", 'A', 3, 2, 5, {1, 2, 8, 9, 5}},
                      UpdtaCase{"AddToTheEnd", 'A', 4, 0, 5, {1, 2, 3, 9, 10}},
                      UpdtaCase{"SubPastTheEnd", 'S', 4, 9, 1, {1, 2, 3, 3, 4}},
                      UpdtaCase{"Clear", 'C', 2, 2, 0, {1, 0, 0, 4, 5}},
                      UpdtaCase{"DeleteOneFromTheStart", 'D', 0, 0, 1, {2, 3, 4, 5, 0}},
                      UpdtaCase{"DeleteTwoFromTwo", 'D', 2, 0, 2, {1, 4, 5, 0, 0}},
                      UpdtaCase{"InsertOneFromTwo", 'I', 2, 0, 1, {1, 0, 2, 3, 4}},
                      UpdtaCase{"InsertUpToElementFour", 'I', 2, 4, 1, {1, 0, 2, 3, 5}},
                      UpdtaCase{"InsertMoreThanTheRange", 'I', 4, 0, 9, {1, 2, 3, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first command clears two listed fields in one go, each by its type: six blanks for the alpha
// array, zero for the number. PLAIN therefore goes from 9 to 0 before the insert, which is refused
// with message 119 because the field is no array.
TEST_F(FieldProgramTest, UpdtaClearsAlphaWithBlanksAndRefusesInsertOnAPlainField) {
    const auto names = b.field("NAMES", 'A', 2, test::FieldOptions().withArray(3));
    const auto plain = b.field("PLAIN", 'R', 10);
    cmd(25, ops().ref('C', list({{'F', names}, {'F', plain}})).flag('C').zeros(5).zeros(5));
    cmd(25, ops().ref('C', list({{'F', plain}})).flag('I').zeros(5).ref('C', num(1)));
    load();
    setText(names, "AABBCC");
    setElements<std::int32_t>(plain, {9});
    start();
    EXPECT_EQ(text(names), "      ");
    EXPECT_EQ(elements<std::int32_t>(plain)[0], 0);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"MSG 119"}));
}

// Memory areas as the settings would provide them: two areas of 16 bytes.
class TwoAreas final : public core::ProgramSeams {
public:
    TwoAreas() : a1(16), a2(16) {}
    // Areas are numbered from one. An empty result means there is no such area, which the test
    // with area 3 depends on.
    std::optional<MemArea> memoryArea(int n) override {
        if (n == 1) return MemArea{a1.addr(), 16};
        if (n == 2) return MemArea{a2.addr(), 16};
        return std::nullopt;
    }
    core::AddressBlock a1, a2;
};

class XferTest : public FieldProgramTest {
protected:
    // The pointer is set once the areas member exists and reset in the destructor body, which runs
    // before that member is destroyed, so it never outlives the object.
    XferTest() { core::setProgramSeams(&areas); }
    ~XferTest() override { core::setProgramSeams(nullptr); }
    TwoAreas areas;
};

TEST_F(XferTest, CopiesRawBytesBetweenFieldsAndAreas) {
    const auto from = b.field("FROM", 'A', 6);
    const auto to = b.field("TO", 'A', 6);
    cmd(29, ops().ref('F', from).ref('F', to).ref('C', num(4)).zeros(10).flag('N'));
    // Into area 1 at position 3, then back out of it into TO at position 1.
    cmd(29, ops().ref('F', from).ref('C', num(3)).ref('C', num(6)).zeros(5).ref('C', num(1)).flag('N'));
    load();
    setText(from, "ABCDEF");
    setText(to, "zzzzzz");
    start();
    EXPECT_EQ(text(to), "ABCDzz");
    // Position 3 counts from one, hence the offset of 2.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(areas.a1.data()) + 2, 6), "ABCDEF");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(XferTest, AreaBoundsAndMissingAreas) {
    const auto from = b.field("FROM", 'A', 6);
    // Six bytes from position 12 would end at 17, past the 16 bytes of area 2. This gives message
    // 401 and the run goes on.
    cmd(29, ops().ref('F', from).ref('C', num(12)).ref('C', num(6)).zeros(5).ref('C', num(2)).flag('N'));
    // Area 3 does not exist. Message 400 ends the run, so the final QUIT is not reached.
    cmd(29, ops().ref('F', from).ref('C', num(1)).ref('C', num(2)).zeros(5).ref('C', num(3)).flag('N'));
    load();
    start();
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[0].text, "MSG 401");
    EXPECT_NE(host_.boxes[1].text.find("MSG 400"), std::string::npos) << host_.boxes[1].text;
    EXPECT_FALSE(quitReached);
}

TEST_F(XferTest, AByteCountPastTheStorageIsCutToWhatFits) {
    const auto from = b.field("FROM", 'A', 4);
    const auto to = b.field("TO", 'A', 4);
    cmd(29, ops().ref('F', from).ref('F', to).ref('C', num(100000000)).zeros(10).flag('N'));
    load();
    setText(from, "WXYZ");
    start();
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].text.find("XFER"), std::string::npos);
    // The huge count is cut to the four bytes that fit. The copy still happens, one message names
    // XFER, and the program carries on to its QUIT.
    EXPECT_EQ(text(to), "WXYZ");
    EXPECT_TRUE(quitReached);
}

TEST_F(FieldProgramTest, MidOverwritesOrInsertsAndKeepsWithinTheTarget) {
    const auto x = b.field("X", 'A', 5);
    const auto y = b.field("Y", 'A', 4);
    const auto ins = b.field("INS", 'A', 7);
    // This local hides the fixture's num(), so the calls below need this->num().
    const auto num = b.field("NUM", 'R', 10);
    // Without a count the whole source is offered, but from position 3 of a five-byte field only
    // WXY fits.
    cmd(42, ops().ref('F', x).ref('C', this->num(3)).zeros(5).ref('F', y).flag('N').zeros(5));
    // Flag 'Y' inserts instead of overwriting: WX goes in at position 2, bcde moves right and fg
    // falls off the end.
    cmd(42, ops().ref('F', ins).ref('C', this->num(2)).ref('C', this->num(2)).ref('F', y).flag('Y').zeros(5));
    cmd(42, ops().ref('F', num).zeros(5).zeros(5).ref('F', y).flag('N').zeros(5));
    load();
    setText(x, "abcde");
    setText(y, "WXYZ");
    setText(ins, "abcdefg");
    start();
    EXPECT_EQ(text(x), "abWXY");
    EXPECT_EQ(text(ins), "aWXbcde");
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"MSG 26"}));
}

TEST_F(FieldProgramTest, DelcDeletesFromStart) {
    const auto x = b.field("X", 'A', 7);
    // Removes the two characters from position 3, CD, closes the gap and pads the end with blanks.
    cmd(123, ops().ref('F', x).ref('C', num(3)).ref('C', num(2)).zeros(5));
    load();
    setText(x, "ABCDEFG");
    start();
    EXPECT_EQ(text(x), "ABEFG  ");
}

}  // namespace
}  // namespace qv::lang::testing
