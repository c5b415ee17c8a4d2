/*
 * Covers small conversions used around fields and input: calendar rules, seconds into clock parts,
 * field types into storage sizes, key presses into key codes, and the filling of a field
 * description. The tests are mainly tables of inputs with expected answers, and the text streamed
 * after a check identifies the row that failed. SetupFldInfo differs in that it writes into a
 * record owned by the caller, so its test also looks at what was there before.
 */
#include "core/shared/date_helpers.h"
#include "core/shared/field_sizes.h"
#include "core/shared/function_keys.h"
#include "core/shared/setup_fld_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace qv::core {
namespace {

TEST(DateHelpers, LeapYears) {
    struct Case {
        int year;
        bool leap;
    };
    // Follows the Gregorian rule with one exception: multiples of 4000, such as 4000 and 8000, are
    // not leap years.
    const Case cases[] = {{1900, false}, {2000, true}, {2004, true}, {2100, false},
                          {2400, true},  {4000, false}, {8000, false}, {1999, false}};
    for (const auto& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
}

TEST(DateHelpers, DaysInMonth) {
    struct Case {
        int month, year, days;
    };
    // Year 0 is read as 1900, hence 28 days in February. A month outside 1 to 12 gives 0 days
    // instead of an error.
    const Case cases[] = {
        {1, 2001, 31}, {2, 2001, 28}, {2, 2000, 29}, {2, 0, 28}, {2, 4, 29},  // 4 means 1904
        {4, 2001, 30}, {6, 2001, 30}, {9, 2001, 30}, {11, 2001, 30}, {12, 2001, 31},
        {0, 2001, 0},  {13, 2001, 0}, {-1, 2001, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST(DateHelpers, ValidDates) {
    struct Case {
        // Day comes first here, while DaysInMonth takes the month first; all are plain ints, so a
        // mix-up compiles.
        int day, month, year;
        bool valid;
    };
    // Years run from 1600 to 3999, tested after a year below 100 has had 1900 added. 99 therefore
    // passes as 1999, but 100 is left alone and is too early.
    const Case cases[] = {
        {29, 2, 0, false},      // 1900 is not a leap year
        {29, 2, 2000, true},
        {31, 4, 2001, false},
        {30, 4, 2001, true},
        {1, 1, 4000, false},
        {31, 12, 3999, true},
        {1, 1, 1600, true},
        {31, 12, 1599, false},
        {0, 1, 2001, false},
        {1, 0, 2001, false},
        {1, 13, 2001, false},
        {15, 6, 99, true},      // 1999
        {15, 6, 100, false},    // year 100 is taken as it stands
    };
    for (const auto& c : cases)
        EXPECT_EQ(QELValidDate(c.day, c.month, c.year), c.valid) << c.day << "." << c.month << "." << c.year;
}

TEST(DateHelpers, SecondsToHoursMinutesSeconds) {
    EXPECT_EQ(IntToHMS(0), (HMS{0, 0, 0}));
    EXPECT_EQ(IntToHMS(3661), (HMS{1, 1, 1}));
    EXPECT_EQ(IntToHMS(86399), (HMS{23, 59, 59}));
}

TEST(DateHelpers, ElapsedTimeFromFloatingSeconds) {
    struct Case {
        double seconds;
        TETime expected;
    };
    // The parts are listed from the smallest up: hundredths, seconds, minutes, hours. 3661.25 is 1
    // hour, 1 minute, 1 second and 25 hundredths. Rounding 59.996 carries through the seconds into
    // the minutes. Negative and NaN input gives zero, and a huge value stops at 65535 hours.
    const Case cases[] = {
        {0.0, {0, 0, 0, 0}},
        {3661.25, {25, 1, 1, 1}},
        {360000.5, {50, 0, 0, 100}},     // hours beyond a day
        {59.996, {0, 0, 1, 0}},          // hundredths round up into the next second
        {-5.0, {0, 0, 0, 0}},
        {std::nan(""), {0, 0, 0, 0}},
        {1e300, {99, 59, 59, 65535}},
    };
    for (const auto& c : cases) EXPECT_EQ(DblToElapsedHMS(c.seconds), c.expected) << c.seconds;
}

TEST(FieldSizes, InternalSizeByType) {
    struct Case {
        char type;
        std::int32_t display, internal;
    };
    // Types 'A' and 'V' keep the display size, and 'O' takes half of it rounded up: 5 gives 3, 4
    // gives 2. 'B' needs one byte even for three characters.
    const Case cases[] = {
        {'A', 30, 30}, {'V', 12, 12}, {'B', 3, 1}, {'L', 1, 1}, {'I', 5, 2}, {'F', 9, 5},
        {'N', 12, 8},  {'P', 9, 14},  {'O', 5, 3}, {'O', 4, 2}, {'D', 8, 4}, {'T', 8, 4},
        {'R', 10, 4},  {'X', 0, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(GetInternalSize(c.type, c.display), c.internal) << c.type;
}

TEST(FunctionKeys, TableHoldsEachNameOnce) {
    std::set<std::string_view> names;
    for (const auto& key : FKeys) {
        EXPECT_LE(key.Name.size(), 9u);
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate is caught.
        EXPECT_TRUE(names.insert(key.Name).second) << key.Name;
    }
}

TEST(FunctionKeys, TranslateKey) {
    struct Case {
        std::int32_t key;
        std::uint8_t shift;
        std::int32_t code;
    };
    // Function keys map in runs: 112 to 121 give 315 to 324 unshifted, and each shift state has a
    // run of its own. Ctrl with a letter gives its place in the alphabet, so 65 gives 1 and 90
    // gives 26. Zero means no named key.
    const Case cases[] = {
        {112, ssNone, 315},  {121, ssNone, 324}, {112, ssShift, 340}, {121, ssCtrl, 359},
        {112, ssAlt, 360},   {27, ssNone, 27},   {33, ssCtrl, 388},   {34, ssCtrl, 374},
        {37, ssCtrl, 371},   {39, ssCtrl, 372},  {9, ssShift, 15},    {9, ssNone, 9},
        {65, ssCtrl, 1},     {90, ssCtrl, 26},   {65, ssAlt, 30},     {90, ssAlt, 300},
        {77, ssAlt, 306},    {46, ssNone, 339},  {45, ssNone, 338},
        {65, ssNone, 0},                       // plain letters are not named keys
        {112, ssShift | ssCtrl, 0},            // the shift set must match exactly
        {999, ssNone, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateKey(c.key, c.shift), c.code) << c.key << "/" << int(c.shift);
}

TEST(SetupFldInfo, FillsAZeroedDescription) {
    TGetFldInfo info;
    // Old values that SetupFldInfo gets no argument for; they must read 0 afterwards, which shows
    // that the whole record is cleared first.
    info.fileHndl = 7;
    info.arrayNum = 3;
    SetupFldInfo('N', 0x1000, 12, info, 44, 'P', 2, 8);
    EXPECT_EQ(info.typ, 'N');
    EXPECT_EQ(info.loc, 0x1000u);
    EXPECT_EQ(info.dsize, 12);
    EXPECT_EQ(info.PictLoc, 44);
    EXPECT_EQ(info.PictTyp, 'P');
    EXPECT_EQ(info.dec, 2);
    EXPECT_EQ(info.isize, 8);
    EXPECT_EQ(info.fileHndl, 0);
    EXPECT_EQ(info.arrayNum, 0);

    // The shorter call has no picture type or decimals, and its last argument is isize. PictTyp
    // must drop back to 0 from the 'P' of the call before.
    SetupFldInfo('A', 0x2000, 30, info, 0, 30);
    EXPECT_EQ(info.PictLoc, 0);
    EXPECT_EQ(info.PictTyp, 0);
    EXPECT_EQ(info.isize, 30);
}

}  // namespace
}  // namespace qv::core
