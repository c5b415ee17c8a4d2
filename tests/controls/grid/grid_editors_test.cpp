// The in-place editors' decisions: the closing-key table, typing and paste rules, spin keys,
// name case and the number editor's text from every display format.
#include "controls/grid/grid_controller.h"
#include "controls/grid/grid_editors.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::ui;

// Turns each ClosingKey result back into the table's notation and compares it key by key. The two
// combos mirror each other: the list kind keeps Up and Down and hands on Left and Right, while the
// edit kind keeps Left and Right for its caret and hands on Up and Down.
TEST(GridEditorKeys, ClosingKeyTablePerEditor) {
    using K = CellEditorKind;
    // "V" validated close, "C" plain close, "+" handed on to the grid afterwards, "." stays open.
    const std::vector<int> keys{vk::Return, vk::Tab, vk::Escape, vk::Prior, vk::Next, vk::End, vk::Home,
                                vk::Left,   vk::Up,  vk::Right,  vk::Down};
    struct Row {
        K kind;
        const char* expect;   // one entry per key above, space separated
    };
    const std::vector<Row> rows{
        {K::ComboList, "V C+ C C C C C C+ . C+ ."},
        {K::ComboEdit, "V C+ C C C C C . V+ . V+"},
        {K::Spin, "V . C . . . . . V+ . V+"},
        {K::EditBtn, "V . C C C . . . V+ . V+"},
        {K::Number, "V . . C C . . . V+ . V+"},
        {K::Date, "C . . C C C C . C+ . C+"},
        {K::Time, "C . C C C C C . C+ . C+"},
        {K::CheckBox, "C . . C C C C C C C C"},
    };
    for (const auto& r : rows) {
        std::vector<std::string> want;
        std::string w;
        // The loop has no condition because the terminating zero must first push the last word and
        // only then break. Entries need exactly one space between them; a second space would add
        // an empty entry.
        for (const char* p = r.expect;; ++p) {
            if (*p == ' ' || *p == 0) {
                want.push_back(w);
                w.clear();
                if (*p == 0) break;
            } else {
                w += *p;
            }
        }
        // Stops the test before want[i] could be read past its end when a table row has too few
        // entries.
        ASSERT_EQ(want.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const ClosingKey k = closingKey(r.kind, keys[i]);
            std::string got = !k.closes ? "." : k.validated ? "V" : "C";
            // Added even to ".", so a key that leaves the editor open but is still handed on shows
            // as ".+" and fails.
            if (k.handOn) got += "+";
            EXPECT_EQ(got, want[i]) << static_cast<int>(r.kind) << " key " << keys[i];
        }
    }
}

// A capital follows a space, hyphen, apostrophe or "Mc", and a closing Roman numeral is written in
// capitals. Capitals in the input are lowered first: "JOHN SMITH" becomes "John Smith".
TEST(GridEditorText, NameCase) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"o'brien-smith iii", "O'Brien-Smith III"}, {"mcdonald", "McDonald"}, {"henry i", "Henry I"},
        {"JOHN SMITH", "John Smith"},               {"smith ii", "Smith II"}, {"anne mcbride", "Anne McBride"},
        {"st. john", "St. John"},                   {"", ""},                 {"x", "X"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ShiftCase(in), out) << in;
    EXPECT_EQ(applyCharCase("Mixed Case", TEditCase::ecUpperCase), "MIXED CASE");
    EXPECT_EQ(applyCharCase("Mixed Case", TEditCase::ecLowerCase), "mixed case");
}

TEST(GridEditorText, TypingRulesOfTheTextEditor) {
    struct Case {
        GridEditor kind;
        std::string text;
        int caret;
        char c;
        // 0 means no limit: a third digit is accepted after "12" with it.
        int limit;
        bool accepted;
    };
    // A minus is judged by the caret and the text already there: at 0 in "12" it gives -12, but at
    // 1, or in front of "-12", it is refused. Backspace passes both the digit rule and the length
    // limit.
    const std::vector<Case> cases{
        {GridEditor::edInteger, "12", 0, '-', 0, true},    // -12
        {GridEditor::edInteger, "-12", 0, '-', 0, false},  // a second minus
        {GridEditor::edInteger, "12", 1, '-', 0, false},   // not at the start
        {GridEditor::edInteger, "12", 2, 'a', 0, false},
        {GridEditor::edInteger, "12", 2, '7', 0, true},
        {GridEditor::edInteger, "12", 2, '\b', 0, true},
        {GridEditor::edDefault, "abc", 3, 'd', 3, false},  // at the length limit only Backspace
        {GridEditor::edDefault, "abc", 3, '\b', 3, true},
        {GridEditor::edDefault, "ab", 2, 'c', 3, true},
        {GridEditor::edPassword, "ab", 2, 'z', 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textEditorAccepts(c.kind, c.text, c.caret, false, c.c, c.limit), c.accepted) << c.text << " " << c.c;
}

// The result carries two texts: the one shown, with the case rule applied, and the one for the
// cell, with the clipboard's own letters. Mixing them up would change stored data.
TEST(GridEditorText, PasteShowsNameCaseAndTheCellKeepsWhatWasPasted) {
    auto o = pasteIntoEditor(GridEditor::edDefault, "", 0, 0, "JOHN SMITH", TEditCase::ecNormal, 0);
    EXPECT_TRUE(o.changed);
    EXPECT_EQ(o.shown, "John Smith");
    EXPECT_EQ(o.cellText, "JOHN SMITH");
    // With nothing selected, the caret ends up behind the ten pasted characters.
    EXPECT_EQ(o.selStart, 10);
    EXPECT_EQ(o.selLength, 0);
    // Over a selection: the selection covers the pasted text.
    o = pasteIntoEditor(GridEditor::edDefault, "abcdef", 1, 2, "XY", TEditCase::ecUpperCase, 0);
    EXPECT_EQ(o.cellText, "aXYdef");
    EXPECT_EQ(o.shown, "AXYDEF");
    EXPECT_EQ(o.selStart, 1);
    EXPECT_EQ(o.selLength, 2);
    // Longer than the limit, or not an integer in an integer cell: nothing changes.
    EXPECT_FALSE(pasteIntoEditor(GridEditor::edDefault, "abc", 3, 0, "defg", TEditCase::ecNormal, 3).changed);
    EXPECT_FALSE(pasteIntoEditor(GridEditor::edInteger, "12", 2, 0, "x", TEditCase::ecNormal, 0).changed);
    // The complete result is what counts: "-3" in front of "12" gives "-312", still an integer.
    EXPECT_TRUE(pasteIntoEditor(GridEditor::edInteger, "12", 0, 0, "-3", TEditCase::ecNormal, 0).changed);
}

// A page step that would leave the range is dropped, not clamped: with range 0 to 10 and step 2, 1
// stays 1 instead of going to 0, and 9 stays 9. End jumps to the minimum and Home to the maximum.
TEST(GridEditorSpin, PageKeysStepWithinTheRange) {
    struct Case {
        std::int32_t value;
        int key;
        std::int32_t result;
        bool up;
    };
    for (const Case& c : {Case{5, vk::Next, 3, false}, Case{1, vk::Next, 1, false}, Case{5, vk::Prior, 7, true},
                          Case{9, vk::Prior, 9, true}, Case{5, vk::End, 0, false}, Case{5, vk::Home, 10, true}}) {
        const SpinStep s = spinKey(c.value, 0, 10, 2, c.key);
        EXPECT_TRUE(s.handled);
        EXPECT_EQ(s.value, c.result) << c.value << " " << c.key;
        // The direction is reported even when the value could not move.
        EXPECT_EQ(s.up, c.up) << c.key;
    }
    EXPECT_FALSE(spinKey(5, 0, 10, 2, vk::Up).handled);
    // Empty text counts as 0 and outer blanks are ignored, but a fraction or a number beyond 32
    // bits throws.
    EXPECT_EQ(GetInts(""), 0);
    EXPECT_EQ(GetInts(" -42 "), -42);
    EXPECT_THROW(GetInts("4.5"), GridError);
    EXPECT_THROW(GetInts("99999999999"), GridError);
}

// Parentheses, angle brackets, "CR" and a minus on either side all give one leading minus.
// Separators and the currency sign go, and the decimals are filled up to the count asked for, so
// "1,000" becomes "1000.00".
TEST(GridEditorNumber, EveryDisplayFormatReadsBackIntoTheValue) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {".50", "0.50"},          {"(12.50)", "-12.50"}, {"12.50 CR", "-12.50"}, {"<12.50>", "-12.50"},
        {"$1,234.50", "1234.50"}, {"+$7", "7.00"},       {"-5", "-5.00"},        {"-$5", "-5.00"},
        {"12.50-", "-12.50"},     {"", ""},              {"   ", ""},             {"1,000", "1000.00"},
    };
    for (const auto& [cell, text] : cases) {
        const auto got = numberEditorText(cell, 2);
        ASSERT_TRUE(got.has_value()) << cell;
        EXPECT_EQ(*got, text) << cell;
    }
    EXPECT_FALSE(numberEditorText("abc", 2).has_value());
    EXPECT_EQ(*numberEditorText("3", 0), "3");
}

// Opening the editor keeps the cell as shown but for blanks in front and a currency sign.
TEST(GridEditorNumber, EditorOpensOnTheCellWithoutItsCurrencySign) {
    // Unlike numberEditorText, this does not normalise: "$1,234.50" keeps its comma and "12.50 CR"
    // its suffix. The currency sign is also removed behind a plus or minus, so "-$5" opens as
    // "-5".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"$1,234.50", "1,234.50"}, {"+$7", "+7"}, {"-$5", "-5"}, {"  12.50", "12.50"}, {"12.50 CR", "12.50 CR"},
        {"(12.50)", "12.50)"},     {"-5", "-5"},  {"", ""},      {"   ", ""},           {"-", "-"},
    };
    for (const auto& [cell, text] : cases) EXPECT_EQ(numberEditorStart(cell), text) << cell;
}

}  // namespace
}  // namespace qv::test
