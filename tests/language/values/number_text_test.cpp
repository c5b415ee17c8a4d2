#include "language/values/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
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

// The digits worked out in integers are the ones printf gives: ties that only the exact binary
// value decides, carries into the next power of ten, the edges of the range the integers
// cover, and values drawn across it.
TEST(NumberText, SignificantDigitsAreThoseOfPrintf) {
    std::vector<double> values = {0.0, 1.0, 0.1, 0.5, 1.005, 2.675, 123.25, 999.995, 0.125, 1e-8, 9.9999999e-9,
                                  1e-9, 5e-324, 123456789012345.0, 999999999999999.4, 999999999999999.5,
                                  999999999999999.6, 1e15, 4503599627370495.5, 9007199254740993.0, 1e300,
                                  0.30000000000000004, 9.999999999999999e2, 99999999999999.95, 0.099999999999999995,
                                  std::numeric_limits<double>::min(), std::numeric_limits<double>::max()};
    std::uint64_t x = 88172645463325252ull;  // xorshift: the same values every run
    auto next = [&] { x ^= x << 13; x ^= x >> 7; x ^= x << 17; return x; };
    for (int i = 0; i < 200000; ++i) {
        const double scale = std::ldexp(1.0, static_cast<int>(next() % 90) - 40);
        values.push_back(static_cast<double>(next() >> 11) / 9007199254740992.0 * scale);
        values.push_back(static_cast<double>(next() % 100000000) / 100.0);  // a field's two decimals
    }
    for (const double v : values) {
        char want[64];
        std::snprintf(want, sizeof want, "%.14e", v);
        char digits[15];
        int exponent = 0;
        significantDigits(v, digits, exponent);
        char got[64];
        std::snprintf(got, sizeof got, "%c.%.14se%+03d", digits[0], digits + 1, exponent);
        ASSERT_STREQ(got, want) << v;
    }
}

}  // namespace
}  // namespace qv::lang
