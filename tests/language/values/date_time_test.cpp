/*
 * Checks the conversions of dates and times to and from integers, floating values, stored bytes
 * and texts. The size argument of the text conversions picks a layout and is not just a length
 * limit; size 99 means year, month and day as plain digits. Order letter, separator and the AM and
 * PM texts come from settings shared by all callers, so tests change them before converting and
 * the fixture puts them back. A zero stands for no date or no time.
 */
#include "language/values/date_time.h"

#include <gtest/gtest.h>

namespace qv::lang {
namespace {

class DateTimeTest : public ::testing::Test {
protected:
    // Copies the shared settings. TearDown writes the copy back even after a failed check, so one
    // test's order letter or separator cannot reach the next.
    void SetUp() override { saved_ = dateTimeSettings(); }
    void TearDown() override { dateTimeSettings() = saved_; }
    DateTimeSettings saved_;
};

TEST_F(DateTimeTest, DayNumbersCountFrom18991230) {
    struct Case { TQELDate date; std::int32_t day; };
    // TQELDate lists day, month, year. 1 January 1900 is day 2, and 31 + 28 days later 1 March is
    // 61: 1900 had no 29 February, which is why that date counts as invalid.
    const Case cases[] = {
        {{30, 12, 1899}, 0},        // the epoch itself reads as no date in integer form
        {{31, 12, 1899}, 1},
        {{1, 1, 1900}, 2},
        {{1, 3, 1900}, 61},
        {{1, 1, 2000}, 36526},
        {{29, 2, 2024}, 45351},
        {{29, 12, 1899}, -1},
        {{0, 0, 0}, 0},             // no date
        {{31, 4, 2020}, 0},         // invalid
        {{29, 2, 1900}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CvtDateToInt(c.date), c.day) << int(c.date.Day) << "." << int(c.date.Month) << "." << c.date.Year;
        // Day 0 is shared by the epoch, the empty date and invalid dates, so it cannot be turned
        // back into the date it came from.
        if (c.day != 0) {
            EXPECT_EQ(CvtIntToDate(c.day), c.date);
        }
    }
    EXPECT_TRUE(CvtIntToDate(0).empty());
    // A number millions of years ahead gives an empty date, not a wrapped one.
    EXPECT_TRUE(CvtIntToDate(2'000'000'000).empty());
}

TEST_F(DateTimeTest, DateTextsBySizeAndOrder) {
    dateTimeSettings().DateSeparator = '/';
    const TQELDate d{24, 3, 2024};
    struct Case { char type; std::int32_t size; TQELDate date; const char* text; };
    // Sizes 5 and 7 leave out the day, so 'D' with size 5 gives month and year, "03/24". Size 99
    // ignores both order and separator. An invalid date is written as zeros, just like no date.
    const Case cases[] = {
        {'M', 8, d, "03/24/24"},   {'M', 10, d, "03/24/2024"}, {'D', 8, d, "24/03/24"},
        {'Y', 10, d, "2024/03/24"}, {'D', 5, d, "03/24"},      {'D', 7, d, "03/2024"},
        {'Y', 7, d, "2024/03"},    {'M', 99, d, "20240324"},   {'D', 99, d, "20240324"},
        {'M', 8, {}, "00/00/00"},  {'M', 10, {31, 4, 2020}, "00/00/0000"},
        // Leading zeros of every part, and the last two digits of the year.
        {'M', 10, {9, 1, 2005}, "01/09/2005"}, {'Y', 8, {9, 1, 2005}, "05/01/09"},
        {'M', 99, {1, 2, 1900}, "19000201"},
    };
    for (const auto& c : cases) {
        dateTimeSettings().DateType = c.type;
        EXPECT_EQ(CvtDateToStr(c.size, c.date), c.text) << c.type << c.size;
    }
    // Another separator, the order letter in lower case, and a letter of no order (month first).
    dateTimeSettings().DateSeparator = '-';
    const Case others[] = {{'d', 10, d, "24-03-2024"}, {'y', 8, d, "24-03-24"}, {'X', 8, d, "03-24-24"},
                           {'y', 5, d, "24-03"},       {'X', 7, d, "03-2024"},  {'y', 99, d, "20240324"}};
    for (const auto& c : others) {
        dateTimeSettings().DateType = c.type;
        EXPECT_EQ(CvtDateToStr(c.size, c.date), c.text) << c.type << c.size;
    }
}

TEST_F(DateTimeTest, DateParsingByOrderAndTwoDigitYears) {
    struct Case { char type; std::int32_t size; const char* text; TQELDate date; };
    // Two-digit years turn at 60: "60" is read as 2060 and "61" as 1961. Layouts without a day
    // give the first of the month. Slash, dot and hyphen are all accepted between the parts.
    const Case cases[] = {
        {'M', 8, "03/24/24", {24, 3, 2024}},  {'D', 8, "24.03.61", {24, 3, 1961}},
        {'D', 8, "24.03.60", {24, 3, 2060}},  {'M', 10, "03/24/1999", {24, 3, 1999}},
        {'Y', 10, "2024-03-24", {24, 3, 2024}}, {'Y', 8, "24-03-05", {5, 3, 2024}},
        {'M', 5, "03/24", {1, 3, 2024}},      {'Y', 7, "2024/03", {1, 3, 2024}},
        {'M', 99, "20240324", {24, 3, 2024}}, {'M', 8, "", {}},
        {'M', 8, "   ", {}},                  {'M', 8, "00/00/00", {}},
    };
    for (const auto& c : cases) {
        dateTimeSettings().DateType = c.type;
        // Starts false, so the conversion itself must report success. Blank and all-zero texts
        // succeed too, with an empty date.
        bool ok = false;
        EXPECT_EQ(CvtStrToDate(c.size, c.text, ok), c.date) << c.text;
        EXPECT_TRUE(ok);
    }
}

TEST_F(DateTimeTest, TimeIntegerValues) {
    const TQELTime t = packTime(13, 5, 7, 42);
    // One byte per part with the hour on top: 13, 5, 7 and 42 are 0D, 05, 07 and 2A.
    EXPECT_EQ(t, 0x0D05072Au);
    // Whole seconds, without the 42 hundredths: 46800 + 300 + 7 = 47107, the number turned back
    // two lines below.
    EXPECT_EQ(CvtTimeToInt(t), 13 * 3600 + 5 * 60 + 7);
    EXPECT_DOUBLE_EQ(CvtTimeToFltPt(t), 13 * 3600 + 5 * 60 + 7.42);
    EXPECT_EQ(CvtIntToTime(47107), packTime(13, 5, 7, 0));
    EXPECT_EQ(CvtIntToTime(0), 0u);
    std::uint8_t bytes[4];
    storeTime(bytes, t);
    EXPECT_EQ(bytes[0], 42);  // hundredths first
    EXPECT_EQ(bytes[3], 13);
    EXPECT_EQ(loadTime(bytes), t);
}

TEST_F(DateTimeTest, TimeTextsBySize) {
    struct Case { std::int32_t size; TQELTime time; const char* text; };
    // Sizes 5, 8 and 11 use the 24-hour clock; 7, 10 and 13 use twelve hours and give a text one
    // character longer than the size. Time 0 shows as "00:00 AM", while half past midnight shows
    // as "12:30 AM". Size 6 has no layout and gives an empty text.
    const Case cases[] = {
        {5, packTime(9, 5, 0, 0), "09:05"},
        {8, packTime(9, 5, 3, 0), "09:05:03"},
        {11, packTime(9, 5, 3, 7), "09:05:03.07"},
        {7, 0, "00:00 AM"},
        {7, packTime(0, 30, 0, 0), "12:30 AM"},
        {7, packTime(13, 5, 0, 0), "01:05 PM"},
        {7, packTime(12, 0, 0, 0), "12:00 PM"},
        {10, packTime(23, 59, 58, 0), "11:59:58 PM"},
        {13, packTime(1, 2, 3, 4), "01:02:03.04 AM"},
        {6, packTime(1, 2, 3, 4), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CvtTimeToStr(c.size, c.time), c.text) << c.size;
}

TEST_F(DateTimeTest, TwelveHourTextsUseTheAmPmSettings) {
    dateTimeSettings().TimeAMStr = "A";
    dateTimeSettings().TimePMStr = "nachm";
    EXPECT_EQ(CvtTimeToStr(7, packTime(1, 0, 0, 0)), "01:00  A");     // %2s pads on the left
    EXPECT_EQ(CvtTimeToStr(7, packTime(13, 0, 0, 0)), "01:00 nachm"); // and keeps a longer one
    // With seconds the suffix is cut to two characters, unlike the size 7 text above.
    EXPECT_EQ(CvtTimeToStr(10, packTime(13, 0, 0, 0)), "01:00:00 na");
}

TEST_F(DateTimeTest, TimeParsing) {
    struct Case { std::int32_t size; const char* text; TQELTime time; };
    // In twelve-hour texts 12 counts as hour 0 before the suffix is applied: "12:30 A" gives hour
    // 0, "12:30 P" 12 and "01:15 P" 13. The suffix may be in lower case.
    const Case cases[] = {
        {7, "12:00 A", packTime(0, 0, 0, 1)},  // midnight stays distinguishable from no time
        {7, "12:30 P", packTime(12, 30, 0, 0)},
        {7, "01:15 P", packTime(13, 15, 0, 0)},
        {7, "12:30 A", packTime(0, 30, 0, 0)},
        {7, "", 0},
        {7, "00:00 A", 0},
        {5, "09:41", packTime(9, 41, 0, 0)},
        {8, "09:41:12", packTime(9, 41, 12, 0)},
        {11, "09:41:12.50", packTime(9, 41, 12, 50)},
        {10, "12:00:01 p", packTime(12, 0, 1, 0)},
        {8, " 9:41:12", packTime(9, 41, 12, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(CvtStrToTime(c.size, c.text), c.time) << c.text;
}

TEST_F(DateTimeTest, PlatformDateTimeValues) {
    const TQELDate d{24, 3, 2024};
    // 29 February 2024 is day 45351, and 24 days later is 45375.
    EXPECT_DOUBLE_EQ(SetDateTo(d), 45375.0);
    EXPECT_DOUBLE_EQ(SetDateTo({}), 0.0);
    // The fraction .75 is the time of day, 18:00, and must not move the date.
    EXPECT_EQ(GetDate(45375.75), d);
    const TQELTime t = packTime(18, 0, 0, 50);
    // The time passes through a floating value and must come back to the same hundredth.
    EXPECT_EQ(GetTime(SetTime(t)), t);
}

TEST_F(DateTimeTest, TimeAndDateTextsReadLeadingDigitsOfEachPart) {
    // Blanks before a part's digits count as zeros; the first other character ends it.
    EXPECT_EQ(CvtStrToTime(8, " 7:05: 9"), packTime(7, 5, 9, 0));
    // The x ends the hour at 1, yet the minutes after the colon are still read.
    EXPECT_EQ(CvtStrToTime(5, "1x:30"), packTime(1, 30, 0, 0));
    EXPECT_EQ(CvtStrToTime(5, "  :  "), TQELTime{0});
}

}  // namespace
}  // namespace qv::lang
