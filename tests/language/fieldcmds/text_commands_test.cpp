/*
 * Checks the commands that edit alpha fields in place: 100 replaces numbered markers with values,
 * 183 justifies, 139 trims and 135 changes to capitals. Two tables drive the tests, with one
 * program built and run for each row and the whole field compared, padding included. A last test
 * gives a numeric field to three of these and to command 123, and expects a warning from each.
 */
#include "tests/language/fieldcmds/field_program_fixture.h"

namespace qv::lang::testing {
namespace {

struct InsertCase {
    const char* name;
    std::string before;
    std::vector<std::string> values;
    std::string after;
};

class InsertTest : public FieldProgramTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertTest, ReplacesMarkersWithTheListedValues) {
    const auto& c = GetParam();
    const auto into = b.field("INTO", 'A', 12);
    std::vector<core::TSpecLinePtr> refs;
    std::vector<std::int32_t> fields;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        // Each field is exactly as long as its value, so no trailing blanks get into the result.
        fields.push_back(b.field("V" + std::to_string(i + 1), 'A', static_cast<std::int32_t>(c.values[i].size())));
        refs.push_back({'F', fields.back()});
    }
    cmd(100, ops().ref('F', into).ref('C', list(refs)));
    load();
    setText(into, c.before);
    for (std::size_t i = 0; i < fields.size(); ++i) setText(fields[i], c.values[i]);
    start();
    EXPECT_EQ(text(into), c.after);
}

// A marker is a backslash, an asterisk and a number that picks a value from the list. Dear Smith,
// has 11 characters and gets one blank to fill the 12. A number beyond the list ends the
// replacing, so in the fifth row the later marker 1 stays as it is; an asterisk without a digit is
// plain text and the scan goes on.
INSTANTIATE_TEST_SUITE_P(
    Markers, InsertTest,
    ::testing::Values(InsertCase{"Letter", "Dear \\*1,", {"Smith"}, "Dear Smith, "},
                      InsertCase{"TwoValuesAnyOrder", "\\*2-\\*1", {"AB", "CD"}, "CD-AB       "},
                      InsertCase{"TextBeyondTheSizeIsLost", "\\*1 tail", {"0123456789"}, "0123456789 t"},
                      // A value that holds a marker is not expanded again.
                      InsertCase{"ValueRecreatesTheMarker", "<\\*1>", {"\\*1"}, "<\\*1>       "},
                      InsertCase{"NumberBeyondTheListEnds", "\\*3 \\*1", {"A"}, "\\*3 \\*1     "},
                      InsertCase{"AsteriskWithoutDigitIsText", "\\*x \\*1", {"A"}, "\\*x A       "}),
    [](const auto& info) { return std::string(info.param.name); });

struct EditCase {
    const char* name;
    std::uint16_t command;
    char option;  // 0: none given
    std::string before, after;
};

class TextCommandTest : public FieldProgramTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(TextCommandTest, EditsTheAlphaField) {
    const auto& c = GetParam();
    const auto x = b.field("X", 'A', 10);
    // An option of 0 writes a zero byte as the flag, which selects the command's default.
    cmd(c.command, ops().ref('F', x).flag(c.option));
    load();
    setText(x, c.before);
    start();
    EXPECT_EQ(text(x), c.after);
    EXPECT_TRUE(host_.boxes.empty());
}

// Centring four letters in ten bytes leaves six blanks, three on each side. Trimming the end
// writes NULs over the trailing blanks, so that expected text needs an explicit length, while
// trimming the front shifts the text left and pads with blanks. Blanks between words survive both.
INSTANTIATE_TEST_SUITE_P(
    Commands, TextCommandTest,
    ::testing::Values(EditCase{"JustCenterByDefault", 183, 0, "      ABCD", "   ABCD   "},
                      EditCase{"JustLeft", 183, 'L', "   AB C   ", "AB C      "},
                      EditCase{"JustRight", 183, 'R', " AB       ", "        AB"},
                      EditCase{"TrimTrailByDefault", 139, 0, "AB  C", std::string("AB  C\0\0\0\0\0", 10)},
                      EditCase{"TrimLead", 139, 'L', "   AB C", "AB C      "},
                      EditCase{"Up", 135, 0, "ab 'cd' e", "AB 'CD' E "},
                      EditCase{"UpAllKeepsQuotedText", 135, 'Y', "ab 'cd' e", "AB 'cd' E "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldProgramTest, TextCommandsRefuseOtherTypes) {
    const auto r = b.field("R", 'R', 10);
    cmd(135, ops().ref('F', r).flag(0));
    cmd(183, ops().ref('F', r).flag(0));
    cmd(139, ops().ref('F', r).flag(0));
    cmd(123, ops().ref('F', r).zeros(5).ref('C', num(1)).zeros(5));
    load();
    setElements<std::int32_t>(r, {0x41424344});
    start();
    // Four equal warnings, one for each command, show that a refusal does not stop the program.
    // The number itself stays as it was.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>(4, "MSG 26")));
    EXPECT_EQ(elements<std::int32_t>(r)[0], 0x41424344);
}

}  // namespace
}  // namespace qv::lang::testing
