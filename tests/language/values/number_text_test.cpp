#include "language/values/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qv::lang {
namespace {

TEST(NumberText, RoundingIntoDisplaySize) {
    struct Case { double value; std::int32_t dsize; int dec; double stored; };
    const Case cases[] = {
        {123.456, 6, 2, 123.46}, {123.456, 5, 2, 0.0},   {-12.3, 5, 2, 0.0},  // the sign needs a place
        {-12.3, 6, 2, -12.3},    {0.5, 3, 2, 0.5},       {1.005, 6, 2, 1.01},
        {2.5, 3, 0, 3.0},        {-2.5, 3, 0, -3.0},     {999.5, 3, 0, 0.0},
        {99999, 5, 0, 99999},    {1e30, 20, 4, 0.0},     {-0.001, 5, 2, 0.0},
        {12.345678, 15, 4, 12.3457},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundToField(c.value, c.dsize, c.dec), c.stored) << c.value << "/" << c.dsize;
}

// Limits worked out once for a field round every value exactly as the rounding that works
// them out each time: edges of the display size either sign, halves, values past the fast
// range, decimals out of range, non-finite values.
TEST(NumberText, RoundingWithLimitsWorkedOutOnceAgrees) {
    const double values[] = {0.0, -0.0, 1.005, -1.005, 0.5, -0.5, 99.995, -99.995, 999.99, -999.99, 1000.0,
                             -1000.0, 9999.5, 12345.678, -12345.678, 0.00004, 0.00005, -0.00005, 1e14, -1e14,
                             9.99e14, 1e15, 1e30, -1e30, 123456789012.5, 0.49999999999999994,
                             2.4999999999999996, -2.4999999999999996, 0.125, -0.375, 1.0000000000000002,
                             999999999999999.4, 5e-9, std::nan(""),
                             std::numeric_limits<double>::infinity()};
    const int sizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 19, 20, 21, 30};
    const int decs[] = {-1, 0, 1, 2, 4, 8, 9};
    for (const int dsize : sizes)
        for (const int dec : decs) {
            const RoundLimits limits = roundLimits(dsize, dec);
            for (const double v : values) {
                const double once = roundToField(v, dsize, dec, limits), each = roundToField(v, dsize, dec);
                EXPECT_EQ(std::memcmp(&once, &each, sizeof once), 0)
                    << v << " size " << dsize << " dec " << dec << ": " << once << " against " << each;
            }
        }
}

TEST(NumberText, FixedNotation) {
    EXPECT_EQ(formatFixed(3.5, 10, 2), "3.50");
    EXPECT_EQ(formatFixed(-0.25, 10, 1), "-0.3");
    EXPECT_EQ(formatFixed(0.0, 10, 0), "0");
    EXPECT_EQ(formatFixed(1234.5, 15, 4), "1234.5000");
    EXPECT_EQ(formatFixed(1e20, 15, 2), "1E20");       // more digits than the precision
    EXPECT_EQ(formatFixed(123456.0, 4, 0), "1.235E5");
}

TEST(NumberText, PackedDecimalText) {
    const std::vector<std::uint8_t> plain{0x12, 0x34, 0x56};
    EXPECT_EQ(CvtBCDToStr(plain, 0), "123456");
    EXPECT_EQ(CvtBCDToStr(plain, 2), "1234.56");
    EXPECT_EQ(CvtBCDToStr(plain, 4), "12.3456");
    const std::vector<std::uint8_t> negative{0xE1, 0x2A};
    EXPECT_EQ(CvtBCDToStr(negative, 0), "-120");   // a non-digit nibble reads as 0
    const std::vector<std::uint8_t> filler{0xF5};
    EXPECT_EQ(CvtBCDToStr(filler, 0), "05");
}

TEST(NumberText, LogicalTexts) {
    EXPECT_EQ(CvtLogicalToStr(1, 3), ".T.");
    EXPECT_EQ(CvtLogicalToStr(0, 3), ".F.");
    EXPECT_EQ(CvtLogicalToStr(1, 5), "True ");
    EXPECT_EQ(CvtLogicalToStr(255, 5), "False");  // only 1 counts as true here
}

TEST(NumberText, CurrencyTexts) {
    EXPECT_DOUBLE_EQ(currstrtofloat("$1,234.50"), 1234.5);
    EXPECT_DOUBLE_EQ(currstrtofloat("  -7.25 "), -7.25);
    EXPECT_DOUBLE_EQ(currstrtofloat(""), 0.0);
    EXPECT_DOUBLE_EQ(currstrtofloat("12abc"), 0.0);
    EXPECT_DOUBLE_EQ(currstrtofloat("0x10"), 0.0);
    EXPECT_DOUBLE_EQ(currstrtofloat("inf"), 0.0);
    EXPECT_DOUBLE_EQ(currstrtofloat("nan"), 0.0);
}

TEST(NumberText, MultiCharacterCurrencyStringIsDroppedWhole) {
    auto& ns = numberSettings();
    const auto saved = ns;
    ns.currencyString = "kr";
    ns.thousandSeparator = '.';
    ns.decimalSeparator = ',';
    EXPECT_DOUBLE_EQ(currstrtofloat("kr1.234,50"), 1234.5);
    EXPECT_DOUBLE_EQ(currstrtofloat(" kr 12 "), 12.0);
    EXPECT_DOUBLE_EQ(currstrtofloat("k1"), 0.0);
    ns = saved;
}

}  // namespace
}  // namespace qv::lang
