/*
 * Turns a day count into an ISO 8601 stamp with milliseconds and the local offset. The value is
 * split into whole days and time of day, and the calendar fields come from chrono. mktime serves
 * only to find the offset in force at that local time, so its changes to tm do not reach the
 * printed fields.
 */
#include "platform/desktop/iso_stamp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qv::platform {

Result<std::string> DateTimeToISOStamp(double dateTime) {
    // Day 1 of year 1 and the last day of 9999 as day numbers.
    if (!std::isfinite(dateTime) || dateTime < -693593.0 || dateTime >= 2958466.0)
        return fail("The date-time value " + std::to_string(dateTime) + " is not a valid date.");
    namespace c = std::chrono;
    // floor keeps the time of day from going negative before the base date: -1.25 gives day -2 and
    // 0.75, which is 1899-12-28 18:00.
    const double days = std::floor(dateTime);
    // Rounding in the last half millisecond of a day would give 86400000 and so hour 24; the cap
    // holds it at 23:59:59.999.
    const auto ms = std::min<std::int64_t>(std::llround((dateTime - days) * 86400000.0), 86399999);
    const c::sys_days base = c::sys_days(c::year(1899) / 12 / 30) + c::days(static_cast<std::int64_t>(days));
    const c::year_month_day ymd(base);
    const std::int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    // The offset of local time then: the wall-clock value read as local time.
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = static_cast<int>(h);
    tm.tm_min = static_cast<int>(m);
    tm.tm_sec = static_cast<int>(s);
    // -1 lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    long offset = 0;
    if (std::mktime(&tm) != static_cast<std::time_t>(-1)) offset = tm.tm_gmtoff;
    char zone[32];
    // The sign is written apart from the digits: 3600 gives +01:00 and -12600 gives -03:30.
    if (offset == 0) std::snprintf(zone, sizeof zone, "Z");
    else std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 3600, std::labs(offset) / 60 % 60);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lld%s", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<long long>(h),
                  static_cast<long long>(m), static_cast<long long>(s), static_cast<long long>(f), zone);
    return std::string(buf);
}

}  // namespace qv::platform
