/*
 * Checks the conversions between Unicode and the code pages 1252 and 437, character by character
 * and for whole UTF-8 strings. Tables of pairs are run in both directions, and a string of all 256
 * byte values must come back unchanged through UTF-8. The remaining cases fix what happens to
 * input that has no place in the code page or is not valid UTF-8: the plain conversions put
 * question marks, and the exact one gives no result. Case folding is checked for 1252 alone.
 */
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::platform {
namespace {

std::string allBytes() {
    std::string s;
    // The counter is an int because an unsigned char would wrap to 0 and not reach 256. The string
    // includes the zero byte, so its length matters, not a terminator.
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

TEST(Cp1252, CharactersOfTheHighHalf) {
    struct Case { unsigned char byte; char32_t character; };
    const Case cases[] = {
        {0x41, U'A'},    {0x80, 0x20AC},  {0x82, 0x201A}, {0x8A, 0x0160}, {0x8C, 0x0152},
        {0x91, 0x2018},  {0x93, 0x201C},  {0x96, 0x2013}, {0x99, 0x2122}, {0x9F, 0x0178},
        {0xA0, 0x00A0},  {0xC9, 0x00C9},  {0xFF, 0x00FF},
        // Undefined in the code page: their C1 control, so nothing is lost.
        {0x81, 0x0081},  {0x8D, 0x008D},  {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
    };
    for (const auto& c : cases) {
        // The cast to int makes a failure print the byte as a hex number instead of a raw
        // character.
        EXPECT_EQ(cp1252ToUnicode(c.byte), c.character) << std::hex << int(c.byte);
        EXPECT_EQ(unicodeToCp1252(c.character), c.byte) << std::hex << int(c.byte);
    }
}

TEST(Cp1252, EveryByteSurvivesARoundTripThroughUtf8) {
    const std::string bytes = allBytes();
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(bytes)), bytes);
    // The exact conversion returns an optional, so this also fails if it gives no value for some
    // byte, the five undefined ones included.
    EXPECT_EQ(utf8ToCp1252Exact(cp1252ToUtf8(bytes)), bytes);
}

TEST(Cp1252, ToUtf8) {
    // The literal is split before the 5 because a hex escape takes every hex digit that follows,
    // and \x805 would not fit a char.
    EXPECT_EQ(cp1252ToUtf8("Caf\xE9 \x80" "5 \x93q\x94"), "Caf\u00E9 \u20AC5 \u201Cq\u201D");
    // The explicit length keeps the zero byte and what follows it in the string.
    EXPECT_EQ(cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp1252, FromUtf8LosesOnlyWhatTheCodePageLacks) {
    struct Case { const char* utf8; const char* cp1252; bool exact; };
    const Case cases[] = {
        {"plain", "plain", true},
        {"\u20AC 10 \u2013 \u00FC", "\x80 10 \x96 \xFC", true},
        {"\u0416ar", "?ar", false},            // Cyrillic
        {"\u4E2D", "?", false},                // three bytes, one character
        {"x\U0001F600y", "x?y", false},        // four bytes, one character
        {"\xC3", "?", false},                  // truncated
        {"\xE2\x82" "A", "?A", false},         // truncated, then a good character
        {"\xFF\xFE", "??", false},             // never valid
        {"\xC0\xAF", "??", false},             // overlong '/'
        {"\xE0\x80\xAF", "???", false},        // overlong, three bytes
        {"\xED\xA0\x80", "???", false},        // surrogate
        {"\xF4\x90\x80\x80", "????", false},   // past U+10FFFF
        {"\x80", "?", false},                  // stray continuation byte
    };
    // A well-formed character that the code page lacks costs one question mark, whatever its
    // length. In malformed input, a truncated start that could still have become valid counts
    // once: E2 82 before A gives "?A". Bytes that cannot belong together count singly: E0 must be
    // followed by A0 or above, so E0 80 AF gives three.
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
        EXPECT_EQ(utf8ToCp1252Exact(c.utf8).has_value(), c.exact) << c.utf8;
    }
}

TEST(Cp1252, CaseFolding) {
    // Subtracting 0x20 would not do: F7 is the division sign and stays, FF goes to 9F and not to
    // DF, and 9A, 9C and 9E drop by 0x10. DF has no single capital and stays.
    EXPECT_EQ(cp1252ToUpper("cust.dat \xE9\xF7\xFF\x9A\x9C\x9E\xDF"), "CUST.DAT \xC9\xF7\x9F\x8A\x8C\x8E\xDF");
    EXPECT_TRUE(cp1252EqualNoCase("Payroll.Run", "PAYROLL.RUN"));
    EXPECT_TRUE(cp1252EqualNoCase("caf\xE9", "CAF\xC9"));
    EXPECT_FALSE(cp1252EqualNoCase("abc", "abd"));
    // Equal up to the shorter length is not enough.
    EXPECT_FALSE(cp1252EqualNoCase("abc", "abcd"));
}

TEST(Cp437, BoxDrawingAndGlyphs) {
    struct Case { unsigned char byte; char32_t character; };
    // Bytes below 0x20 stand for their screen glyphs, such as 0x01 for a face, not for control
    // characters; 0x00 stays the null character.
    const Case cases[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x10, 0x25BA}, {0x1E, 0x25B2}, {0x20, U' '},  {0x7A, U'z'},
        {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
        {0xBB, 0x2557}, {0xBF, 0x2510}, {0xC0, 0x2514}, {0xC4, 0x2500}, {0xC5, 0x253C}, {0xC9, 0x2554},
        {0xCD, 0x2550}, {0xD9, 0x2518}, {0xDA, 0x250C}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0},
        {0xFF, 0x00A0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437ToUnicode(c.byte), c.character) << std::hex << int(c.byte);
        EXPECT_EQ(unicodeToCp437(c.character), c.byte) << std::hex << int(c.byte);
    }
    EXPECT_EQ(cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
}

TEST(Cp437, EveryByteSurvivesARoundTripAndOthersBecomeQuestionMarks) {
    const std::string bytes = allBytes();
    EXPECT_EQ(utf8ToCp437(cp437ToUtf8(bytes)), bytes);
    EXPECT_EQ(unicodeToCp437(0x20AC), std::nullopt);
    // The euro sign is valid but not in the code page, and the lone E2 is a truncated sequence.
    // Each becomes one question mark.
    EXPECT_EQ(utf8ToCp437("\u250C\u20AC\xE2"), "\xDA??");
}

}  // namespace
}  // namespace qv::platform
