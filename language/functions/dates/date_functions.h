#pragma once
// The date and time functions: today and now, the parts of dates and times, their texts and
// numbers, Julian day numbers, and dates spelt out with month names.

#include "language/values/date_time.h"

#include <cstdint>

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerDateFunctions(core::Dispatch& tables);

// The Gregorian date of a Julian day number; no date when the result lies outside the years
// a date can hold.
TQELDate JulianToDate(std::int64_t julianDay);

}  // namespace qv::lang
