/*
 * Converts between calendar dates, Julian day numbers and eight-digit date text; 0 as a number and
 * eight blanks as text stand for no date.
 */
#include "data/xbase/julian_date.h"

#include "core/shared/civil_date.h"

#include <cstdio>

namespace qv::data::xbase {

long julianFromYmd(int y, int m, int d) {
    if (y < 1 || y > 9999 || !core::isCivilDate(y, m, d)) return 0;
    return static_cast<long>(core::julianDayFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)));
}

void ymdFromJulian(long j, int& year, int& month, int& day) {
    const core::CivilDate date = core::civilFromJulianDay(j);
    year = static_cast<int>(date.year);
    month = static_cast<int>(date.month);
    day = static_cast<int>(date.day);
}

std::string date4assign(long julian) {
    if (julian <= 0) return std::string(8, ' ');
    int y, m, d;
    ymdFromJulian(julian, y, m, d);
    // A day number has no upper bound here, and a five-digit year would push the day's last digit
    // out of the eight characters.
    if (y < 1 || y > 9999) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return std::string(buf, 8);
}

long date4long(std::string_view s) {
    // Text past the eighth character is ignored; a blank among the first eight, as in an empty
    // date, gives 0.
    if (s.size() < 8) return 0;
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < widths[k]; ++i, ++pos) {
            const char c = s[pos];
            if (c < '0' || c > '9') return 0;
            v[k] = v[k] * 10 + (c - '0');
        }
    return julianFromYmd(v[0], v[1], v[2]);
}

}  // namespace qv::data::xbase
