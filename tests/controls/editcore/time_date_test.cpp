/*
 * Checks the edit masks and sample texts for time and date fields. A time type selects the sample
 * and the digits of the mask, and swapAmPm builds the complete mask around those digits while
 * switching the marker. The date functions go by the text's size instead, together with the part
 * order and the separator.
 */
#include "controls/editcore/date_text.h"
#include "controls/editcore/time_layout.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(TimeLayout, SamplesAndMasksPerLayout) {
    struct Case {
        TimeType t;
        std::string sample, elapsedSample, body;
    };
    const Case cases[] = {
        {TimeType::tf_5, "hh:mm", "hh:mm", "99:99"},
        {TimeType::tf_7, "hh:mm AM", "hhhh:mm", "99:99"},
        {TimeType::tf_8, "hh:mm:ss", "hh:mm:ss", "99:99:99"},
        {TimeType::tf10, "hh:mm:ss AM", "hhhh:mm:ss", "99:99:99"},
        {TimeType::tf11, "hh:mm:ss.ms", "hh:mm:ss.ms", "99:99:99.99"},
        {TimeType::tf13, "hh:mm:ss.ms AM", "hhhh:mm:ss.ms", "99:99:99.99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeSample(c.t, false, "AM"), c.sample);
        EXPECT_EQ(timeSample(c.t, true, "AM"), c.elapsedSample);
        EXPECT_EQ(timeMaskBody(c.t), c.body);
    }
    // Each size equals the length of that layout's elapsed sample: "hhhh:mm" has 7 characters,
    // "hhhh:mm:ss.ms" has 13.
    const std::pair<int, TimeType> sizes[] = {{5, TimeType::tf_5}, {7, TimeType::tf_7}, {8, TimeType::tf_8},
                                              {10, TimeType::tf10}, {11, TimeType::tf11}, {13, TimeType::tf13}};
    for (auto [size, t] : sizes) {
        TimeType got = TimeType::tf_5;
        EXPECT_TRUE(timeTypeForSize(size, got));
        EXPECT_EQ(got, t);
    }
    TimeType keep = TimeType::tf11;
    EXPECT_FALSE(timeTypeForSize(6, keep));
    EXPECT_EQ(keep, TimeType::tf11);
}

TEST(TimeLayout, SwapAlternatesTheMarker) {
    // The third argument is the marker state before the call, so the caller must pass amSet back
    // in to alternate. Starting from false selects AM.
    auto first = swapAmPm(TimeType::tf_7, false, false, "AM", "PM", "");
    EXPECT_EQ(first.mask, "!99:99 \\AM;1;0");
    EXPECT_TRUE(first.amSet);
    auto second = swapAmPm(TimeType::tf_7, false, true, "AM", "PM", "09:15 AM");
    EXPECT_EQ(second.mask, "!99:99 \\PM;1;0");
    EXPECT_EQ(second.text, "09:15 PM");
    EXPECT_FALSE(second.amSet);
    auto third = swapAmPm(TimeType::tf_7, false, false, "AM", "PM", second.text);
    EXPECT_EQ(third.text, "09:15 AM");
    // Elapsed time has no marker: hours widen to four digits, the text stays as it was and amSet
    // ends false.
    auto elapsed = swapAmPm(TimeType::tf_7, true, false, "AM", "PM", "0012:30");
    EXPECT_EQ(elapsed.mask, "!9999:99;1;0");
    EXPECT_EQ(elapsed.text, "0012:30");
    EXPECT_FALSE(elapsed.amSet);
    EXPECT_EQ(swapAmPm(TimeType::tf11, false, false, "AM", "PM", "").mask, "!99:99:99.99;1;0");
}

TEST(DateText, MasksAndPopupTexts) {
    EXPECT_EQ(dateMaskForSize(10, 'M', '/'), "!99/99/9999;1;0");
    EXPECT_EQ(dateMaskForSize(8, 'D', '/'), "!99/99/99;1;0");
    // A dash is escaped with a backslash in the mask, a slash is not.
    EXPECT_EQ(dateMaskForSize(10, 'Y', '-'), "!9999\\-99\\-99;1;0");
    EXPECT_EQ(dateMaskForSize(5, 'M', '/'), "!99/99;1;0");
    // Month and year alone get day 01 in the middle, so the size grows by three: 5 becomes 8 and 7
    // becomes 10.
    EXPECT_EQ(datePopupText("12/09", 5), (std::pair<std::string, std::int32_t>{"12/01/09", 8}));
    EXPECT_EQ(datePopupText("12/2009", 7), (std::pair<std::string, std::int32_t>{"12/01/2009", 10}));
    EXPECT_EQ(datePopupText("12/24/2009", 10), (std::pair<std::string, std::int32_t>{"12/24/2009", 10}));
}

}  // namespace
}  // namespace qv::ui
