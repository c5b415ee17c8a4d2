// The alarm clock's time of day, as a form file or a program gives it, and whether a clock
// reading passed it (across midnight too).
#include "core/streams/stream_tree.h"
#include "screens/forms/alarm_ring.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(AlarmTimes, TheTimeOfDayOfAnAlarmTimeValue) {
    struct Case {
        const char* what;
        core::StreamValue value;
        std::optional<std::int32_t> seconds;
    };
    const Case cases[] = {
        {"a form file's time", core::StreamValue::ofReal(core::StreamValueKind::Date, 0.75), 18 * 3600},
        {"a date and time keeps the time", core::StreamValue::ofReal(core::StreamValueKind::Double, 45000.5), 12 * 3600},
        {"a whole day is midnight", core::StreamValue::ofInteger(3), 0},
        {"hours and minutes", core::StreamValue::ofString("07:30"), 7 * 3600 + 30 * 60},
        {"with seconds", core::StreamValue::ofString("23:59:59"), 86399},
        {"no such hour", core::StreamValue::ofString("24:00"), std::nullopt},
        {"no such minute", core::StreamValue::ofString("10:60"), std::nullopt},
        {"trailing text", core::StreamValue::ofString("10:15 pm"), std::nullopt},
        {"no minutes", core::StreamValue::ofString("10"), std::nullopt},
        {"not a time", core::StreamValue::ofBool(true), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(alarmSeconds(c.value), c.seconds) << c.what;
}

TEST(AlarmTimes, AReadingPassesTheAlarmOnce) {
    struct Case {
        std::int32_t before, now, alarm;
        bool rings;
    };
    const Case cases[] = {
        {100, 101, 101, true},     // reached
        {100, 105, 103, true},     // passed between readings
        {100, 101, 100, false},    // already passed at the reading before
        {100, 100, 100, false},    // the clock has not moved
        {100, 101, 200, false},    // still to come
        {86398, 1, 86399, true},   // past midnight, before it
        {86398, 1, 0, true},       // at midnight
        {86398, 1, 50, false},     // past midnight, not yet
        {86398, 1, 86397, false},  // past midnight, long passed
    };
    for (const Case& c : cases)
        EXPECT_EQ(passedAlarm(c.before, c.now, c.alarm), c.rings) << c.before << " " << c.now << " " << c.alarm;
}

}  // namespace
}  // namespace qv::ui
