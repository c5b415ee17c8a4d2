#include "language/fieldcmds/text_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::lang {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

struct ShiftCase {
    std::string before;
    std::int32_t pos, count;
    std::string inserted, deleted;
};

TEST(TextRoutines, InsertAndDeleteShiftWithinTheText) {
    const ShiftCase cases[] = {
        {"ABCDEFG", 3, 2, "AB  CDE", "ABEFG**"},
        {"ABCDEFG", 1, 7, "       ", "*******"},
        {"ABCDEFG", 6, 5, "ABCDE  ", "ABCDE**"},   // fewer left than the count
        {"ABCDEFG", 7, 1, "ABCDEF ", "ABCDEF*"},   // the last character
        {"ABCDEFG", 8, 1, "ABCDEFG", "ABCDEFG"},   // beyond the text: nothing
        {"ABCDEFG", 0, 1, "ABCDEFG", "ABCDEFG"},
        {"ABCDEFG", 2, 0, "ABCDEFG", "ABCDEFG"},
    };
    for (const auto& c : cases) {
        auto ins = bytesOf(c.before);
        InsertChrs(ins, c.pos, c.count);
        EXPECT_EQ(textOf(ins), c.inserted) << c.before << " @" << c.pos << " x" << c.count;
        auto del = bytesOf(c.before);
        DeleteChrs(del, c.pos, c.count, '*');
        EXPECT_EQ(textOf(del), c.deleted) << c.before << " @" << c.pos << " x" << c.count;
    }
}

TEST(TextRoutines, JustifyTrimsBothSidesAndPlacesTheText) {
    const struct {
        std::string before;
        char how;
        std::string after;
    } cases[] = {
        {"      ABCD", 'C', "   ABCD   "},
        {"  AB CD   ", 'L', "AB CD     "},
        {"  AB CD   ", 'R', "     AB CD"},
        {"     ABCD ", 'C', "   ABCD   "},
        {"ABC       ", 'C', "   ABC    "},   // odd room: the smaller half in front
        {"          ", 'C', "          "},
    };
    for (const auto& c : cases) {
        auto t = bytesOf(c.before);
        JustifyFld(t, c.how);
        EXPECT_EQ(textOf(t), c.after) << "'" << c.before << "' " << c.how;
    }
}

TEST(TextRoutines, UpCaseKeepsQuotedTextOnlyWhenAsked) {
    auto all = bytesOf("ab 'cd' \"ef\" g'h");
    UpCaseFld(all, false);
    EXPECT_EQ(textOf(all), "AB 'CD' \"EF\" G'H");
    auto quoted = bytesOf("ab 'cd' \"e'f\" g'h");
    UpCaseFld(quoted, true);
    // A quote is closed only by the same character; an unclosed one keeps the rest.
    EXPECT_EQ(textOf(quoted), "AB 'cd' \"e'f\" G'h");
}

TEST(TextRoutines, UpCaseTakesTheAccentedLettersOfTheCodePage) {
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"m\xFCller", "M\xDCLLER"},                  // u diaeresis
        {"\xE0\xE9\xEE\xF5\xFE", "\xC0\xC9\xCE\xD5\xDE"},  // the E0-FE block
        {"\xF7 \xDF \xB5", "\xF7 \xDF \xB5"},           // division sign, sharp s, micro: no capitals
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},        // s/z caron, oe, y diaeresis
        {"az{`@[", "AZ{`@["},                          // the neighbours of the plain letters stay
    };
    for (const auto& c : cases) {
        auto t = bytesOf(c.before);
        UpCaseFld(t, false);
        EXPECT_EQ(textOf(t), c.after) << c.before;
    }
}

TEST(TextRoutines, TrimAndSizes) {
    auto t = bytesOf(std::string("AB \tC  \x01 ", 9));
    EXPECT_EQ(GetActualSize(t), 5);
    EXPECT_EQ(GetActualSizeStr(t), 9);  // a blank is not below 32
    EXPECT_EQ(TrimBlanks(t), 5u);
    EXPECT_EQ(textOf(t), std::string("AB \tC\0\0\0\0", 9));
    EXPECT_EQ(GetLeadingSpaces(bytesOf(std::string(" \t\x01X ", 5))), 3);
    EXPECT_EQ(CnvtStrToInt(bytesOf("7x")), 7);
    EXPECT_EQ(CnvtStrToInt(bytesOf("x")), -1);
}

}  // namespace
}  // namespace qv::lang
