/*
 * Checks that numbers turned into text by a display format can be read back by the parser. A
 * format has up to three sections, for positive, negative and zero values, and the parser is not
 * told which one was used, so it must recognise each way of marking a negative from the text
 * alone.
 */
#include "controls/editcore/number_format.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(NumberFormat, DisplayFormats) {
    struct Case {
        double value;
        std::string format, text;
    };
    // The zero section's quotes are removed, so "nil" prints bare. A half rounds away from zero
    // here, 2.5 giving 3 and not the even 2.
    const Case cases[] = {
        {1234.5, ",0.00", "1,234.50"},
        {-1234.5, ",0.00", "-1,234.50"},
        {1234567.891, ",0.00", "1,234,567.89"},
        {0.5, "0.00", "0.50"},
        {0.5, "#.##", ".5"},
        {12, "0.##", "12"},
        {-12.5, ",0.00;(,0.00)", "(12.50)"},
        {-12.5, "$,0.00;<$,0.00>", "<$12.50>"},
        {-12.5, ",0.00;,0.00 CR", "12.50 CR"},
        {12.5, "$,0.00;($,0.00)", "$12.50"},
        {0, ",0.00;(,0.00);\"nil\"", "nil"},
        {-0.001, "0.00", "0.00"},          // rounds to zero: no sign
        {7, "000", "007"},
        {2.5, "0", "3"},
        {-3, "0.00-", "-3.00-"},           // one section: a leading minus, the rest as it stands
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value, c.format), c.text) << c.format << " " << c.value;
}

TEST(NumberFormat, OtherSeparators) {
    core::CurrencySettings s;
    s.thousandSeparator = '.';
    s.decimalSeparator = ',';
    s.currencyString = "kr";
    EXPECT_EQ(formatNumber(1234.5, ",0.00", s), "1.234,50");
    EXPECT_EQ(parseDisplayNumber("kr1.234,50", s), 1234.5);
    EXPECT_EQ(parseDisplayNumber("(1.234,50)", s), -1234.5);
}

TEST(NumberFormat, ParsesEveryDisplayFormBack) {
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // Blank text counts as zero, but a lone point, a second point or a stray letter gives no
    // value, so callers can tell an empty field from a bad one.
    const Case cases[] = {
        {"1,234.50", 1234.5}, {".50", 0.5},        {"(12.50)", -12.5}, {"<12.50>", -12.5},
        {"12.50 CR", -12.5},  {"12.50CR", -12.5},  {"-12.5", -12.5},   {"12.5-", -12.5},
        {"$12.50", 12.5},     {"($12.50)", -12.5}, {"-$3", -3},        {"+4", 4},
        {"", 0.0},            {"   ", 0.0},        {"12a", std::nullopt}, {".", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDisplayNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST(NumberFormat, RoundTripThroughEachFormat) {
    const std::string formats[] = {",0.00", ",0.00;(,0.00)", "$,0.00;<$,0.00>", ",0.00;,0.00 CR", "0.00;0.00-"};
    // The values have at most two decimals, so formatting loses nothing. A failed parse becomes
    // 1e99, which matches none of them and fails the comparison.
    for (const auto& f : formats)
        for (double v : {-98765.43, -0.5, 0.0, 0.25, 1234.0})
            EXPECT_DOUBLE_EQ(parseDisplayNumber(formatNumber(v, f)).value_or(1e99), v) << f << " " << v;
}

TEST(NumberFormat, DefaultFormatFollowsDecimals) {
    EXPECT_EQ(defaultNumberFormat(0), ",0");
    EXPECT_EQ(defaultNumberFormat(2), ",0.00");
    EXPECT_EQ(formatNumber(1234, defaultNumberFormat(0)), "1,234");
}

}  // namespace
}  // namespace qv::ui
