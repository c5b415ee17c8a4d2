/*
 * Splits second counts into clock fields and checks dates, with two-digit years read as 1900 to
 * 1999 before the leap-year rule is applied.
 */
#include "core/shared/date_helpers.h"

#include <cmath>

namespace qv::core {
namespace {

int fullYear(int year) { return year < 100 ? 1900 + year : year; }

}  // namespace

// Expects 0 to 921599 seconds, since hours is a single byte; 3725 gives 1:02:05.
HMS IntToHMS(std::int32_t seconds) {
    return HMS{static_cast<std::uint8_t>(seconds / 3600), static_cast<std::uint8_t>((seconds % 3600) / 60),
               static_cast<std::uint8_t>(seconds % 60)};
}

TETime DblToElapsedHMS(double seconds) {
    // Written as a negated comparison so that not-a-number also ends here.
    if (!(seconds > 0.0)) return {};
    // Ends in .99 so that rounding cannot carry the hours past 65535.
    constexpr double kMax = 65535.0 * 3600.0 + 3599.99;
    if (seconds > kMax) seconds = kMax;
    double whole = std::floor(seconds);
    // Rounds half to even, as the run time's other roundings do.
    double hundredths = std::nearbyint((seconds - whole) * 100.0);
    auto total = static_cast<std::uint32_t>(whole);
    // The carry goes into the total before it is split, so 59.996 becomes 1 minute 0.00 seconds.
    if (hundredths >= 100.0) {
        hundredths -= 100.0;
        ++total;
    }
    TETime result;
    result.Hundredths = static_cast<std::uint8_t>(hundredths);
    result.Hours = static_cast<std::uint16_t>(total / 3600);
    result.Minutes = static_cast<std::uint8_t>((total % 3600) / 60);
    result.Seconds = static_cast<std::uint8_t>(total % 60);
    return result;
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && year % 4000 != 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year) {
    year = fullYear(year);
    switch (month) {
    case 2: return IsLeapYear(year) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    default: return 0;
    }
}

bool QELValidDate(int day, int month, int year) {
    // Expanded before the range test, or 24 would fail against MinYear instead of meaning 1924.
    year = fullYear(year);
    return day >= 1 && year >= MinYear && year <= MaxYear && month >= 1 && month <= 12 &&
           day <= DaysInMonth(month, year);
}

}  // namespace qv::core
