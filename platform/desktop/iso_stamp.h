#pragma once
// XML-schema date-time stamps (`DateTimeToISOStamp`) of the system's date-time values
// (days since 1899-12-30, the fraction the time of day), in local time with its offset.

#include "platform/result.h"

#include <string>

namespace qv::platform {

// "2026-12-16T14:05:09.250+01:00"; a value outside the years 1 to 9999 (or not a number)
// is a failure, never a text that looks like a stamp.
Result<std::string> DateTimeToISOStamp(double dateTime);

}  // namespace qv::platform
