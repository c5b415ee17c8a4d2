#pragma once
// Calendar and clock arithmetic of the run time's date and time fields.

#include <cstdint>

namespace qv::core {

inline constexpr int MinYear = 1600;
inline constexpr int MaxYear = 3999;

struct HMS {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    friend bool operator==(const HMS&, const HMS&) = default;
};

// An elapsed time, whose hours may exceed a day.
struct TETime {
    std::uint8_t Hundredths = 0;
    std::uint8_t Seconds = 0;
    std::uint8_t Minutes = 0;
    std::uint16_t Hours = 0;
    friend bool operator==(const TETime&, const TETime&) = default;
};

HMS IntToHMS(std::int32_t seconds);
// Whole seconds split as IntToHMS does, the fraction rounded to hundredths (a fraction
// that rounds to a whole second carries into the seconds). Negative or not-a-number
// input gives zero; input beyond the largest elapsed time gives that time.
TETime DblToElapsedHMS(double seconds);

// Divisible by 4, not by 4000, and not by 100 unless by 400.
bool IsLeapYear(int year);
// Years below 100 mean 1900 + year. 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
// Years below 100 mean 1900 + year; valid for MinYear..MaxYear.
bool QELValidDate(int day, int month, int year);

}  // namespace qv::core
