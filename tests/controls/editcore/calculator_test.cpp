// The pop-up calculator's keys: left-to-right arithmetic, chained and changed operators,
// percent, sign, backspace, division by zero and clearing.
#include "controls/editcore/calculator.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

struct CalcCase {
    double start;
    const char* keys;
    const char* shown;   // the display after the keys and '='
    double result;
};

TEST(Calculator, KeysGiveTheDisplayAndResult) {
    const CalcCase cases[] = {
        {0, "12+30*2", "84", 84},
        {10, "+5", "15", 15},                // the entry's value is the first operand
        {10, "7", "7", 7},                   // a digit starts afresh
        {0, "9-+3", "12", 12},               // the last operator pressed counts
        {0, "1.5*1.5", "2.25", 2.25},
        {0, "1..5", "1.5", 1.5},             // one decimal point
        {0, "200+10%", "220", 220},          // percent of the running total
        {0, "50%", "0.5", 0.5},
        {0, "5~*3", "-15", -15},
        {0, "123\b\b", "1", 1},
        {0, "8/0", "E", 0},
        {0, "8/0C4", "4", 4},                // clear leaves the error
        {3.25, "", "3.25", 3.25},
        {0, "2*3=+1", "7", 7},
    };
    for (const CalcCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Calculator calc(c.start, 2);
        for (const char* k = c.keys; *k; ++k) EXPECT_TRUE(calc.press(*k)) << *k;
        EXPECT_DOUBLE_EQ(calc.result(), c.result);
        EXPECT_EQ(calc.display(), c.shown);
    }
}

TEST(Calculator, OtherCharactersAreNotKeys) {
    Calculator calc(4, 2);
    for (char k : {'x', ' ', 'a', '('}) EXPECT_FALSE(calc.press(k)) << k;
    EXPECT_EQ(calc.display(), "4");
}

}  // namespace
}  // namespace qv::ui
