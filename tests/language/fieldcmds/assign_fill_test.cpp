/*
 * Checks assignment (command 15), stepping a number up or down by one (41 and 95) and filling with
 * a character (17). The tests queue the commands, load the program, set the starting bytes, run it
 * and read the storage back. They cover how a value is converted to the target's type and what
 * happens at the limits of a number, a text or an array.
 */
#include "tests/language/fieldcmds/field_program_fixture.h"

namespace qv::lang::testing {
namespace {

using core::TSpecLinePtr;

class AssignTest : public FieldProgramTest {};

TEST_F(AssignTest, AlphaTargetsTakeTheSourceUpToItsNulAndArePadded) {
    const auto target = b.field("T", 'A', 6);
    const auto upper = b.field("U", 'A', 6, test::FieldOptions().withUpcase());
    const auto source = b.field("S", 'A', 4);
    const auto number = b.field("N", 'R', 10);
    const auto fromNum = b.field("TN", 'A', 12);
    cmd(15, ops().ref('F', target).ref('F', source));
    cmd(15, ops().ref('F', upper).ref('F', source));
    cmd(15, ops().ref('F', fromNum).ref('F', number));
    load();
    setText(target, "XXXXXX");
    auto s = bytes(source);
    // The bytes are copied directly because a std::string made from this literal would end at the
    // NUL. The d behind the NUL must not reach the targets, which are padded with blanks after ab.
    std::memcpy(s.data(), "ab\0d", 4);
    setElements<std::int32_t>(number, {42});
    start();
    EXPECT_EQ(text(target), "ab    ");
    EXPECT_EQ(text(upper), "AB    ");
    // A non-alpha source comes as its display text (trimmed in a Windows-style program).
    EXPECT_EQ(text(fromNum), "        42  ");
}

// With two decimals 123.456 is stored as 123.46. Assigning to element 2 leaves its neighbours at
// zero.
TEST_F(AssignTest, NumbersRoundAndElementTargetsRefreshThroughTheirArray) {
    const auto n = b.field("N", 'N', 6, test::FieldOptions().withDec(2));
    const auto arr = b.field("ARR", 'R', 10, test::FieldOptions().withArray(3));
    const auto elem = element(arr, 2);
    cmd(15, ops().ref('F', n).ref('C', b.constNum(123.456, 3, 10)));
    cmd(15, ops().ref('Y', elem).ref('C', num(7)));
    load();
    start();
    EXPECT_DOUBLE_EQ(numOf(n), 123.46);
    EXPECT_EQ(elements<std::int32_t>(arr), (std::vector<std::int32_t>{0, 7, 0}));
    ASSERT_EQ(screens_.calls.size(), 2u);
    // The refresh for the element assignment must name the location of the array, not that of the
    // constant that describes the element.
    EXPECT_NE(screens_.calls[1].find(std::to_string(arr)), std::string::npos) << screens_.calls[1];
}

// Each integer starts at the edge of its range: 255 goes to 0, 0 goes down to 65535, and the
// largest 32-bit value goes to the smallest. The 'N' field keeps its 1.5, since these commands do
// not change that type.
TEST_F(AssignTest, IncAndDecWrapIntegersAndLeaveOtherTypes) {
    const auto byte = b.field("B", 'B', 3);
    const auto i16 = b.field("I", 'I', 5);
    const auto r32 = b.field("R", 'R', 10);
    const auto num = b.field("N", 'N', 8, test::FieldOptions().withDec(2));
    cmd(41, ops().ref('F', byte));
    cmd(95, ops().ref('F', i16));
    cmd(41, ops().ref('F', r32));
    cmd(41, ops().ref('F', num));
    load();
    setElements<std::uint8_t>(byte, {255});
    setElements<std::uint16_t>(i16, {0});
    setElements<std::int32_t>(r32, {0x7fffffff});
    setElements<double>(num, {1.5});
    start();
    EXPECT_EQ(elements<std::uint8_t>(byte)[0], 0);
    EXPECT_EQ(elements<std::uint16_t>(i16)[0], 65535);
    EXPECT_EQ(elements<std::int32_t>(r32)[0], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(elements<double>(num)[0], 1.5);
}

struct FillCase {
    const char* name;
    std::string before;
    char mode;
    std::string after;
};

class FillTest : public FieldProgramTest, public ::testing::WithParamInterface<FillCase> {};

// setText pads the starting text to five bytes, so AB has three trailing blanks. 'T' replaces
// those, 'L' replaces blanks in front and does nothing if there are none, and 'A' overwrites the
// text as well.
TEST_P(FillTest, FillsLeadingTrailingOrAll) {
    const auto& c = GetParam();
    const auto x = b.field("X", 'A', 5);
    cmd(17, ops().ref('F', x).ref('C', alpha("*")).zeros(5).flag(c.mode));
    load();
    setText(x, c.before);
    start();
    EXPECT_EQ(text(x), c.after);
}

INSTANTIATE_TEST_SUITE_P(Modes, FillTest,
                         ::testing::Values(FillCase{"LeadWithoutLeadingBlanks", "AB", 'L', "AB   "},
                                           FillCase{"Trail", "AB", 'T', "AB***"},
                                           FillCase{"Lead", "  AB", 'L', "**AB "},
                                           FillCase{"All", "AB", 'A', "*****"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldProgramTest, FillCountsElementsFromTheAddressedOneAndStopsAtTheArrayEnd) {
    const auto arr = b.field("ARR", 'B', 3, test::FieldOptions().withArray(4));
    // Nine elements from element 3 of a four-element array leave room for two, so elements 3 and 4
    // get the byte 7 and the storage behind the array is not part of the fill.
    cmd(17, ops().ref('Y', element(arr, 3)).ref('C', alpha("\x07")).ref('C', num(9)).flag('A'));
    load();
    start();
    EXPECT_EQ(elements<std::uint8_t>(arr), (std::vector<std::uint8_t>{0, 0, 7, 7}));
}

}  // namespace
}  // namespace qv::lang::testing
