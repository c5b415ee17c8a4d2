/*
 * Pins down the text helpers with tables of inputs and expected results, concentrating on the
 * edges: empty text, counts beyond the end, embedded zero bytes and separators at either end.
 * Several helpers change their argument or append to it, so those tests work on a copy or a
 * prepared destination and check what is left there as well as the value returned.
 */
#include "core/shared/string_helpers.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

TEST(StringHelpers, StrCopyTrimStopsAtCountOrZeroAndDropsTrailingBlanks) {
    struct Case {
        std::string chars;
        std::size_t count;
        std::string expected;
    };
    // The cut at the count or the zero byte comes first and the trim second: "AB  \0XYZ" is cut to
    // "AB  " and then gives "AB". A count past the end, such as 99 for SHORT, is held to the
    // text's own length.
    const Case cases[] = {
        {"CUST    ", 8, "CUST"},
        {"CUSTOMER", 4, "CUST"},
        {std::string("AB  \0XYZ", 8), 8, "AB"},
        {"  LEAD  ", 8, "  LEAD"},
        {"SHORT", 99, "SHORT"},
        {"    ", 4, ""},
        {"ABC", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StrCopyTrim(c.chars, c.count), c.expected) << c.chars;
}

TEST(StringHelpers, MoveStringBlanksThenCopies) {
    struct Case {
        std::string text;
        std::size_t size;
        std::string expected;  // the 8-byte destination afterwards, filled with '#' first
    };
    // Only size bytes are blanked: "AB" with 5 gives "AB" and three blanks, and the last three '#'
    // stay. A size of 0 means the whole length of the text, not nothing. A zero byte ends the copy
    // but not the blanking, so "AB\0CD" with 4 leaves two blanks after AB.
    const Case cases[] = {
        {"AB", 5, "AB   ###"},
        {"ABCDEFG", 3, "ABC#####"},
        {"ABC", 0, "ABC#####"},
        {std::string("AB\0CD", 5), 4, "AB  ####"},
        {"ABCDEFGHIJ", 20, "ABCDEFGH"},  // never past the destination
        {"ABCDEFGHIJ", 0, "ABCDEFGH"},
    };
    for (const auto& c : cases) {
        std::string dest(8, '#');
        MoveString(c.text, dest, c.size);
        EXPECT_EQ(dest, c.expected) << c.text << " size " << c.size;
    }
}

TEST(StringHelpers, StripBlanksOnlyTrailing) {
    EXPECT_EQ(StripBlanks("  A B  "), "  A B");
    EXPECT_EQ(StripBlanks("   "), "");
    EXPECT_EQ(StripBlanksSize("AB  "), 2u);
    EXPECT_EQ(StripBlanksSize(""), 0u);
}

TEST(StringHelpers, IntValReadsLeadingDigitsAndZeroesLeadingBlanks) {
    struct Case {
        std::string chars;
        std::size_t count;
        std::int32_t value;
        std::string after;
    };
    // IntVal writes to its argument: each blank it passes before the number begins becomes '0'. A
    // zero does not begin the number, so in "0 5X" the blank after it is still leading and the
    // value is 5. A sign is not read: " -5 " stops at the minus with 0, after its first blank has
    // already been changed.
    const Case cases[] = {
        {"  12", 4, 12, "0012"},
        {"0 5X", 4, 5, "005X"},
        {"12 3", 4, 12, "12 3"},   // a blank after a digit ends the number
        {"123", 2, 12, "123"},
        {"AB12", 4, 0, "AB12"},
        {"    ", 4, 0, "0000"},
        {" -5 ", 4, 0, "0-5 "},
        {"12345", 99, 12345, "12345"},
    };
    for (const auto& c : cases) {
        std::string chars = c.chars;
        EXPECT_EQ(IntVal(chars, c.count), c.value) << c.chars;
        EXPECT_EQ(chars, c.after) << c.chars;
    }
}

TEST(StringHelpers, IntValOfHugeDigitRunDoesNotOverflow) {
    std::string chars(40, '9');
    (void)IntVal(chars, chars.size());  // wraps; UBSan would flag signed overflow
}

TEST(StringHelpers, ArrayAndMainFieldParts) {
    struct Case {
        std::string name, arrayPart, mainPart;
    };
    // The split is at the first '[', so A[B[2]] gives A and B[2], with the inner brackets kept. An
    // unclosed bracket gives an empty array part, yet the main part still ends before it.
    const Case cases[] = {
        {"CUST[5]", "5", "CUST"},
        {"CUST[I+1]", "I+1", "CUST"},
        {"CUST", "", "CUST"},
        {"CUST[", "", "CUST"},
        {"A[B[2]]", "B[2]", "A"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetArrayPart(c.name), c.arrayPart) << c.name;
        EXPECT_EQ(GetMainFieldPart(c.name), c.mainPart) << c.name;
    }
}

TEST(StringHelpers, WildCardComp) {
    struct Case {
        std::string pattern, text;
        bool match;
    };
    // A star needs at least one character at its position and then ends the comparison with a
    // match, so "*" fails on empty text. Without a star, pattern and text must have the same
    // length.
    const Case cases[] = {
        {"AB*", "AB", false},   // the text ends before the star is reached
        {"A*", "AXYZ", true},
        {"A?C", "ABC", true},
        {"A?C", "ABD", false},
        {"ABC", "ABC", true},
        {"ABC", "AB", false},
        {"AB", "ABC", false},
        {"", "", true},
        {"*", "", false},
        {"*", "X", true},
        {"A*Z", "AQQQ", true},  // the rest after the star is not compared
    };
    for (const auto& c : cases) EXPECT_EQ(WildCardComp(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(StringHelpers, Replace) {
    struct Case {
        std::string text, search, replacement;
        bool caseSensitive;
        std::string expected;
    };
    // Matches are taken from left to right without overlap, so "aaaa" holds "aa" twice and not
    // three times. An empty search text changes nothing; it would otherwise match at every
    // position.
    const Case cases[] = {
        {"a-b-c", "-", "+", true, "a+b+c"},
        {"aaaa", "aa", "b", true, "bb"},
        {"aaa", "a", "aa", true, "aaaaaa"},  // replaced text is not searched again
        {"Cust CUST cust", "cust", "X", false, "X X X"},
        {"Cust CUST cust", "cust", "X", true, "Cust CUST X"},
        {"\xC9t\xE9", "\xE9T\xC9", "e", false, "e"},  // CP1252 accented letters fold too
        {"abc", "", "X", true, "abc"},
        {"", "a", "X", true, ""},
        {"abc", "abcd", "X", true, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replace(c.text, c.search, c.replacement, c.caseSensitive), c.expected) << c.text;
}

TEST(StringHelpers, SplitString) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // A separator closes a piece, and text after the last one forms a further piece only if there
    // is some. So "A,,B," gives three pieces, "," gives one empty piece and "" gives none.
    const Case cases[] = {
        {"A,,B,", {"A", "", "B"}},
        {"A,B", {"A", "B"}},
        {",A", {"", "A"}},
        {",", {""}},
        {"", {}},
        {"ABC", {"ABC"}},
    };
    for (const auto& c : cases) {
        // The entry already in the list shows that splitstring appends and does not clear; a
        // caller that reuses a list has to empty it first.
        std::vector<std::string> list{"kept"};
        splitstring(c.text, ',', list);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(list, expected) << c.text;
    }
}

TEST(StringHelpers, Padding) {
    EXPECT_EQ(padstring("12345", ' ', 3), "123");
    EXPECT_EQ(padstring("12", '*', 5), "12***");
    EXPECT_EQ(padstring("12", '*', 0), "");
    // Text that is too long loses characters on the side that would be padded: padstringLeft keeps
    // the last three, 345, where padstring keeps the first three, 123.
    EXPECT_EQ(padstringLeft("12345", '0', 3), "345");
    EXPECT_EQ(padstringLeft("12", '0', 5), "00012");
    EXPECT_EQ(padstringLeft("12", '0', 2), "12");
    EXPECT_EQ(padstringLeft("12", '0', 0), "");
    EXPECT_EQ(strs('-', 4), "----");
    EXPECT_EQ(strs('-', 0), "");
    EXPECT_EQ(strs('-', -3), "");
}

TEST(StringHelpers, PosNext) {
    struct Case {
        std::string text, search;
        std::size_t start, position;
    };
    // Positions count from 1, which leaves 0 free to mean not found: BC in ABCABC stands at 2 and
    // 5. The start is itself searched, so 2 finds 2 and 3 moves on to 5. A start of 0 gives the
    // same result as 1.
    const Case cases[] = {
        {"ABCABC", "BC", 0, 2},
        {"ABCABC", "BC", 1, 2},
        {"ABCABC", "BC", 2, 2},
        {"ABCABC", "BC", 3, 5},
        {"ABCABC", "BC", 6, 0},
        {"ABCABC", "BC", 99, 0},
        {"ABCABC", "X", 1, 0},
        {"ABCABC", "", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(posnext(c.text, c.search, c.start), c.position) << c.search << " from " << c.start;
}

TEST(StringHelpers, CurrencyTextToNumber) {
    const CurrencySettings dollars{"$", ',', '.'};
    // 0x80 is the euro sign in CP1252. The separators swap roles against the dollar settings, so
    // 1.234,5 is 1234.5.
    const CurrencySettings euros{"\x80", '.', ','};
    struct Case {
        std::string text;
        const CurrencySettings* settings;
        double value;
    };
    // Text that is not wholly a number gives 0 and not its leading part, so 12ABC is 0, and a
    // caller cannot tell bad text from a real zero. The euro literal is split because the hex
    // escape would otherwise take in the digit 1 after it.
    const Case cases[] = {
        {"$1,234.50", &dollars, 1234.5},
        {"1,234.50", &dollars, 1234.5},
        {"-1,234.50", &dollars, -1234.5},
        {"$ 12 ", &dollars, 12.0},
        {"\x80" "1.234,5", &euros, 1234.5},
        {"", &dollars, 0.0},
        {"$", &dollars, 0.0},
        {"ABC", &dollars, 0.0},
        {"12ABC", &dollars, 0.0},
        {"$$5", &dollars, 0.0},  // only one currency string is dropped
        {"+-5", &dollars, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(currstrtofloat(c.text, *c.settings), c.value) << c.text;
}

}  // namespace
}  // namespace qv::core
