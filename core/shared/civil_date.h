#pragma once
// Civil-date arithmetic: the proleptic Gregorian calendar as std::chrono::year_month_day and
// sys_days compute it, for every day count in the system. Only the conversions live here;
// each caller keeps its own range, its own "no date" value and its own texts.
//
// A day count is days from 1970-01-01 (sys_days). <chrono> covers years -32767..32767; the
// calendar repeats every 400 years (146097 days, a whole number of weeks), so the conversions
// shift into that range and back, and are exact for any year within +-2^40.

#include <cstdint>

namespace qv::core {

struct CivilDate {
    std::int64_t year = 0;
    unsigned month = 0;  // 1..12
    unsigned day = 0;    // 1..31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Where the other numberings start, as day counts: serial day 0 is 1899-12-30 (the platform
// date-time value), Julian day number 0 is -4713-11-24 (1 January 4713 BC, Julian calendar).
inline constexpr std::int64_t kSerialDayOf1970 = 25569;
inline constexpr std::int64_t kJulianDayOf1970 = 2440588;

// A month 1..12 and a day that month has (29 February by the Gregorian rule: by 4, not by 100
// unless by 400).
bool isCivilDate(std::int64_t year, std::int64_t month, std::int64_t day);

// The date must be a civil date (isCivilDate).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
CivilDate civilFromDays(std::int64_t days);
// 0 Sunday .. 6 Saturday (std::chrono::weekday::c_encoding).
unsigned weekdayFromDays(std::int64_t days);

inline std::int64_t serialDayFromCivil(std::int64_t year, unsigned month, unsigned day) {
    return daysFromCivil(year, month, day) + kSerialDayOf1970;
}
inline CivilDate civilFromSerialDay(std::int64_t serial) { return civilFromDays(serial - kSerialDayOf1970); }
inline std::int64_t julianDayFromCivil(std::int64_t year, unsigned month, unsigned day) {
    return daysFromCivil(year, month, day) + kJulianDayOf1970;
}
inline CivilDate civilFromJulianDay(std::int64_t julian) { return civilFromDays(julian - kJulianDayOf1970); }

}  // namespace qv::core
