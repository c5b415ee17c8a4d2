/*
 * Checks the text helpers of the report engine by tables of inputs and expected results: numbers
 * shown through format strings and read back from text, lines wrapped to a width, and rich text
 * reduced to plain. None of it needs a GUI application, as the wrapping uses the average-width
 * measure instead of real fonts.
 */
#include "reports/engine/display_format.h"
#include "reports/engine/rtf_text.h"
#include "reports/engine/text_measure.h"

#include <gtest/gtest.h>

namespace qv::reports {
namespace {

// Sections split by semicolons serve positive, negative and zero values. Halves round away from
// zero (1.5 gives "2 kg"), and -0.001 rounded to zero loses its minus sign.
TEST(DisplayFormat, NumbersFollowTheirFormat) {
    const struct {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {1234.5, "#,0.00", "1,234.50"},      {-1234.5, "#,0.00", "-1,234.50"},    {0.5, "#.##", ".5"},
        {1234567, "#,##0", "1,234,567"},     {-3, "0.0;(0.0)", "(3.0)"},          {0, "0.00;-0.00;'nil'", "nil"},
        {7, "$0.00", "$7.00"},               {-0.001, "0.00", "0.00"},            {12.345, "0.0#", "12.35"},
        {5, "000", "005"},                   {1.5, "0 'kg'", "2 kg"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value, c.format), c.expected) << c.format << " " << c.value;
    EXPECT_EQ(numberIn(" 12.5 "), 12.5);
    EXPECT_FALSE(numberIn("12a").has_value());
    EXPECT_FALSE(numberIn("").has_value());
}

TEST(TextWrap, WrapsAtBlanksBreaksLongWordsOnlyWithCharWrapAndStopsAtTheLimit) {
    const AverageWidthMeasure m;
    Font f;
    // Widths are given as multiples of one letter's width, so 5 * ch holds "aa bb" exactly.
    const Coord ch = m.textWidth("x", f);
    const struct {
        const char* text;
        Coord width;
        bool charWrap;
        std::size_t maxLines;
        std::vector<std::string> lines;
    } cases[] = {
        {"aa bb cc", 5 * ch, false, 10, {"aa bb", "cc"}},
        {"aaaaaaa bb", 4 * ch, false, 10, {"aaaaaaa", "bb"}},
        {"aaaaaaa", 3 * ch, true, 10, {"aaa", "aaa", "a"}},
        {"one\r\ntwo\rthree\nfour", 100 * ch, false, 10, {"one", "two", "three", "four"}},
        {"a\nb\nc\nd", 100 * ch, false, 2, {"a", "b"}},
        {"", 10 * ch, false, 10, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapText(c.text, c.width, f, m, true, c.charWrap, c.maxLines), c.lines) << c.text;
}

TEST(RichText, PlainTextKeepsTheWordsAndLineBreaks) {
    // The font and colour tables yield no text, \par becomes CR LF, and \'e9 stays the single byte
    // E9 instead of becoming UTF-8.
    EXPECT_EQ(plainTextOfRtf(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}\f0\fs20 Hello \b bold\b0\par Caf\'e9 \{x\}})"),
              "Hello bold\r\nCaf\xe9 {x}");
    EXPECT_EQ(plainTextOfRtf("not rich"), "not rich");
    EXPECT_EQ(plainTextOfRtf("{\\rtf1 unclosed {{{"), "unclosed ");
}

}  // namespace
}  // namespace qv::reports
