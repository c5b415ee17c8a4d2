/*
 * Checks how a mask string becomes a row of slots and literals, and how text passes through it.
 * Parsing comes first in each test; the resulting mask then judges single characters, converts
 * stored values to edit text and back, and reports whether a text is complete or blank. Typing
 * works on a separate State of text and caret that the caller owns, so one mask can serve many
 * edits.
 */
#include "controls/editcore/edit_mask.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(EditMask, EachCodeAcceptsItsCharacters) {
    struct Case {
        char code;
        std::string accepted, refused;
        bool required;
    };
    // The codes marked as required refuse a space where it is tried, and the optional ones accept
    // it as an empty slot. The byte 0xC4 shows that L also takes a letter outside ASCII.
    const Case cases[] = {
        {'L', "aZ\xC4", "1 -", true},   {'l', "aZ ", "1-", false},   {'A', "a1", " -", true},
        {'a', "a1 ", "-", false},       {'C', "a1-&", "", true},     {'c', "a1- ", "", false},
        {'0', "09", "a -", true},       {'9', "09 ", "a-", false},   {'#', "09+- ", "a", false},
    };
    for (const auto& c : cases) {
        EditMask m = EditMask::parse(std::string(1, c.code));
        ASSERT_EQ(m.length(), 1u) << c.code;
        EXPECT_EQ(m.at(0).required, c.required) << c.code;
        for (char ch : c.accepted) EXPECT_TRUE(m.accepts(0, ch)) << c.code << " " << ch;
        for (char ch : c.refused) EXPECT_FALSE(m.accepts(0, ch)) << c.code << " " << ch;
    }
}

TEST(EditMask, SectionsLiteralsAndBlanks) {
    struct Case {
        std::string mask;
        std::string empty;
        bool save;
        char blank;
    };
    // A mask reads as pattern;save literals;blank character. Left-out sections mean that literals
    // are saved and the blank is an underscore. A backslash makes the next code a literal, and an
    // underscore in the pattern shows as a space.
    const Case cases[] = {
        {"99:99", "__:__", true, '_'},
        {"!99:99;1;0", "00:00", true, '0'},
        {"(999) 000-0000;0;_", "(___) ___-____", false, '_'},
        {"\\A99;1; ", "A  ", true, ' '},
        {"99/99/9999;1;0", "00/00/0000", true, '0'},
        {"LL_00", "__ __", true, '_'},
        {"", "", true, '_'},
    };
    for (const auto& c : cases) {
        EditMask m = EditMask::parse(c.mask);
        EXPECT_EQ(m.emptyText(), c.empty) << c.mask;
        EXPECT_EQ(m.saveLiterals(), c.save) << c.mask;
        EXPECT_EQ(m.blank(), c.blank) << c.mask;
    }
    // The exclamation mark sets a flag and takes up no slot.
    EXPECT_TRUE(EditMask::parse("!99").leadingBlanks());
    // The separators come from the settings.
    EXPECT_EQ(EditMask::parse("99:99/99", '.', '-').emptyText(), "__.__-__");
}

TEST(EditMask, ValuesInAndOut) {
    struct Case {
        std::string mask, value, edit, back;
    };
    // With 1 in the second section the literals come back with the value, with 0 they are dropped.
    // Unfilled slots come back as spaces, so a short value returns at full mask length. The case
    // signs hold until the next one: >L<LL turns abc into Abc.
    const Case cases[] = {
        {"99:99;1;_", "12:30", "12:30", "12:30"},
        {"(999) 000-0000;0;_", "5551234567", "(555) 123-4567", "5551234567"},
        {"(999) 000-0000;1;_", "(555) 123-4567", "(555) 123-4567", "(555) 123-4567"},
        {"!999;0;_", "7", "__7", "  7"},          // '!' pads a short value at the front
        {"999;0;_", "7", "7__", "7  "},
        {">LLL;0;_", "abc", "ABC", "ABC"},
        {"<LLL;0;_", "AbC", "abc", "abc"},
        {">L<LL;0;_", "abc", "Abc", "Abc"},
        {"00;0;_", "x1", "_1", " 1"},             // a refused character leaves a blank
    };
    for (const auto& c : cases) {
        EditMask m = EditMask::parse(c.mask);
        std::string edit = m.toEditText(c.value);
        EXPECT_EQ(edit, c.edit) << c.mask;
        EXPECT_EQ(m.valueOf(edit), c.back) << c.mask;
    }
}

TEST(EditMask, CompleteOnlyWhenEveryRequiredSlotIsFilled) {
    // The two 0 slots are required and the two 9 slots may stay empty, so "12-__" is complete.
    EditMask m = EditMask::parse("00-99;1;_");
    EXPECT_FALSE(m.isComplete("__-__"));
    EXPECT_FALSE(m.isComplete("1_-__"));
    EXPECT_TRUE(m.isComplete("12-__"));
    EXPECT_TRUE(m.isBlank("__-__"));
    EXPECT_FALSE(m.isBlank("__-_3"));
}

TEST(EditMask, TypingSkipsLiteralsAndRefusesWrongCharacters) {
    // With 0 as the blank character, an emptied slot shows as 0 in the checks below.
    EditMask m = EditMask::parse("99:99;1;0");
    EditMask::State s{m.emptyText(), 0};
    for (char c : std::string("1234")) EXPECT_TRUE(m.type(s, c));
    EXPECT_EQ(s.text, "12:34");
    EXPECT_EQ(s.cursor, 5u);
    EXPECT_FALSE(m.type(s, '5'));   // past the end
    s.cursor = 0;
    EXPECT_FALSE(m.type(s, 'x'));
    EXPECT_EQ(s.text, "12:34");
    // Typing the literal at the caret steps over it.
    s.cursor = 2;
    EXPECT_TRUE(m.type(s, ':'));
    EXPECT_EQ(s.cursor, 3u);
    // Backspace after the literal blanks the digit before it.
    m.backspace(s);
    EXPECT_EQ(s.text, "10:34");
    EXPECT_EQ(s.cursor, 1u);
    // Positions 3 and 4 turn blank; the text keeps its length and its literal.
    m.erase(s, 3, 5);
    EXPECT_EQ(s.text, "10:00");
}

}  // namespace
}  // namespace qv::ui
