/*
 * Converts between dates and day counts by moving the year or day into one 400-year cycle, letting
 * <chrono> do the calendar work there, and adding the whole cycles back.
 */
#include "core/shared/civil_date.h"

#include <chrono>

namespace qv::core {
namespace {

namespace chr = std::chrono;

inline constexpr std::int64_t kCycleYears = 400;
// 400 * 365 days plus 97 leap days.
inline constexpr std::int64_t kCycleDays = 146097;
static_assert(kCycleDays % 7 == 0, "a 400-year cycle is whole weeks, so weekdays repeat with it");

// Rounds towards minus infinity, where plain division rounds towards zero: floorDiv(-1, 400) is
// -1, so remainders stay in 0..399.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days from 1970-01-01 of one of the 146097 days that start on it: a sys_days <chrono> can take.
chr::sys_days inCycle(std::int64_t days) {
    return chr::sys_days{chr::days{days - floorDiv(days, kCycleDays) * kCycleDays}};
}

}  // namespace

bool isCivilDate(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Checked before the casts below, which would cut a huge month or day down to a plausible one.
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    const std::int64_t yearInCycle = year - floorDiv(year, kCycleYears) * kCycleYears;
    return chr::year_month_day{chr::year{static_cast<int>(yearInCycle)}, chr::month{static_cast<unsigned>(month)},
                               chr::day{static_cast<unsigned>(day)}}
        .ok();
}

std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    const std::int64_t cycles = floorDiv(year, kCycleYears);
    const chr::year_month_day date{chr::year{static_cast<int>(year - cycles * kCycleYears)}, chr::month{month},
                                   chr::day{day}};
    return chr::sys_days{date}.time_since_epoch().count() + cycles * kCycleDays;
}

CivilDate civilFromDays(std::int64_t days) {
    const chr::year_month_day date{inCycle(days)};
    // Day -1 lands on 2369-12-31 in the cycle; its cycle number -1 takes off 400 years, giving
    // 1969-12-31.
    return CivilDate{static_cast<int>(date.year()) + floorDiv(days, kCycleDays) * kCycleYears,
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())};
}

unsigned weekdayFromDays(std::int64_t days) { return chr::weekday{inCycle(days)}.c_encoding(); }

}  // namespace qv::core
