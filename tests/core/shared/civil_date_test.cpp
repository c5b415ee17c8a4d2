// The civil-date helper against <chrono> itself, day by day over the years a date field can
// hold, and against the published Julian day formula the xBase dates and RTOD use.
#include "core/shared/civil_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace qv::core {
namespace {

namespace chr = std::chrono;

CivilDate civilOf(const chr::year_month_day& ymd) {
    return CivilDate{static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day())};
}

// Fliegel and Van Flandern (1968), in integer arithmetic, for Julian day numbers from 0.
std::int64_t publishedJulianDay(std::int64_t y, std::int64_t m, std::int64_t d) {
    const std::int64_t a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}
CivilDate publishedCivil(std::int64_t j) {
    const std::int64_t a = j + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
    return CivilDate{100 * b + d - 4800 + m / 10, static_cast<unsigned>(m + 3 - 12 * (m / 10)),
                     static_cast<unsigned>(e - (153 * m + 2) / 5 + 1)};
}

TEST(CivilDate, EveryDayFrom1600To3999MatchesChrono) {
    const chr::sys_days first{chr::year{1600} / 1 / 1}, last{chr::year{3999} / 12 / 31};
    const chr::sys_days serialZero{chr::year{1899} / 12 / 30};
    std::int64_t days = 0;
    for (chr::sys_days day = first; day <= last; day += chr::days{1}, ++days) {
        const chr::year_month_day ymd{day};
        const CivilDate civil = civilOf(ymd);
        const std::int64_t count = day.time_since_epoch().count();
        const std::int64_t serial = (day - serialZero).count();
        const std::int64_t julian = julianDayFromCivil(civil.year, civil.month, civil.day);
        // The day after a month's last day is no date of that month.
        const bool monthEnds = chr::year_month_day{day + chr::days{1}}.month() != ymd.month();
        const bool same = isCivilDate(civil.year, civil.month, civil.day) &&
                          daysFromCivil(civil.year, civil.month, civil.day) == count &&
                          civilFromDays(count) == civil && weekdayFromDays(count) == chr::weekday{day}.c_encoding() &&
                          serialDayFromCivil(civil.year, civil.month, civil.day) == serial &&
                          civilFromSerialDay(serial) == civil &&
                          julian == publishedJulianDay(civil.year, civil.month, civil.day) &&
                          civilFromJulianDay(julian) == civil && publishedCivil(julian) == civil &&
                          (!monthEnds || !isCivilDate(civil.year, civil.month, civil.day + 1));
        ASSERT_TRUE(same) << civil.year << "-" << civil.month << "-" << civil.day;
    }
    EXPECT_EQ(days, 876582);
}

TEST(CivilDate, NumberingsStartWhereTheCallersCount) {
    struct Case {
        std::int64_t year;
        unsigned month, day;
        std::int64_t serial, julian;
        unsigned weekday;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 2415019, 6},        // serial day 0; 2415019 = xBase offset of date values
        {1899, 12, 31, 1, 2415020, 0},        // DOW 1 is a Sunday
        {1900, 1, 1, 2, 2415021, 1},
        {1900, 2, 28, 60, 2415079, 3},        // 1900 is no leap year: no 29 February
        {1900, 3, 1, 61, 2415080, 4},
        {1970, 1, 1, 25569, 2440588, 4},
        {2000, 1, 1, 36526, 2451545, 6},
        {2024, 2, 29, 45351, 2460370, 4},
        {1600, 1, 1, -109571, 2305448, 6},    // the first day a date field holds
        {3999, 12, 31, 767010, 3182029, 5},   // and the last
        {1, 1, 1, -693593, 1721426, 1},       // the range of a date value
        {9999, 12, 31, 2958465, 5373484, 5},
        {0, 3, 1, -693899, 1721120, 3},       // the origin of the grid's date keys
        {-4713, 11, 24, -2415019, 0, 1},      // Julian day 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(serialDayFromCivil(c.year, c.month, c.day), c.serial);
        EXPECT_EQ(julianDayFromCivil(c.year, c.month, c.day), c.julian);
        EXPECT_EQ(civilFromSerialDay(c.serial), (CivilDate{c.year, c.month, c.day}));
        EXPECT_EQ(civilFromJulianDay(c.julian), (CivilDate{c.year, c.month, c.day}));
        EXPECT_EQ(weekdayFromDays(daysFromCivil(c.year, c.month, c.day)), c.weekday);
    }
    EXPECT_EQ(kJulianDayOf1970 - kSerialDayOf1970, 2415019);
}

TEST(CivilDate, GregorianLeapYears) {
    struct Case {
        std::int64_t year;
        bool leap;
    };
    // 4000 is a leap year here; the run time's own IsLeapYear leaves it out (date_helpers.h).
    const Case cases[] = {{1600, true}, {1700, false}, {1800, false}, {1900, false}, {1996, true}, {1999, false},
                          {2000, true}, {2100, false}, {2400, true},  {4000, true},  {0, true},     {-1, false},
                          {-4, true},   {-100, false}, {-400, true},  {32768, true}, {-32768, true}, {40000, true}};
    for (const auto& c : cases) EXPECT_EQ(isCivilDate(c.year, 2, 29), c.leap) << c.year;
}

TEST(CivilDate, WhatIsNoDate) {
    struct Case {
        std::int64_t year, month, day;
    };
    const Case cases[] = {{2001, 0, 1},  {2001, 13, 1},  {2001, -1, 1}, {2001, 1, 0},          {2001, 1, 32},
                          {2001, 1, -1}, {2001, 2, 29},  {2001, 2, 30}, {2001, 4, 31},         {2001, 6, 31},
                          {2001, 9, 31}, {2001, 11, 31}, {2001, 1, 256}, {2001, 1 + 256, 1}, {2001, 1, 1LL << 32}};
    for (const auto& c : cases) EXPECT_FALSE(isCivilDate(c.year, c.month, c.day)) << c.month << "/" << c.day;
}

TEST(CivilDate, YearsBeyondChronoKeepCountingIn400YearCycles) {
    // <chrono> stops at +-32767; the helper goes on, day by day and week by week.
    const std::int64_t years[] = {-32768, -32767, -4713, -1, 0, 1, 32767, 32768, 40000, 2147483647, -2147483647LL - 1};
    for (std::int64_t y : years) {
        SCOPED_TRACE(y);
        const std::int64_t newYear = daysFromCivil(y, 1, 1);
        EXPECT_EQ(daysFromCivil(y - 1, 12, 31) + 1, newYear);
        EXPECT_EQ(daysFromCivil(y + 400, 1, 1), newYear + 146097);
        EXPECT_EQ(civilFromDays(newYear), (CivilDate{y, 1, 1}));
        EXPECT_EQ(civilFromDays(newYear - 1), (CivilDate{y - 1, 12, 31}));
        EXPECT_EQ(weekdayFromDays(newYear - 1), (weekdayFromDays(newYear) + 6) % 7);
    }
    EXPECT_EQ(civilFromDays(-1), (CivilDate{1969, 12, 31}));
    EXPECT_EQ(weekdayFromDays(-1), 3u);
    // 2^40 days on: the published formula still holds there.
    const std::int64_t far = std::int64_t{1} << 40;
    EXPECT_EQ(civilFromJulianDay(far), publishedCivil(far));
    const CivilDate farDate = civilFromJulianDay(far);
    EXPECT_EQ(julianDayFromCivil(farDate.year, farDate.month, farDate.day), far);
}

}  // namespace
}  // namespace qv::core
