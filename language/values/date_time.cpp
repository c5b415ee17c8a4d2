/*
 * Converts packed dates and times to and from day numbers, seconds, texts and fractional-day
 * doubles. Zero stands for "no date" or "no time" in the packed and integer forms, and the
 * conversions carry it through. The text conversions choose their layout by display size and read
 * the shared dateTimeSettings(), so a text must be read under the same DateType it was written
 * with. Parts are taken from fixed positions, not searched for.
 */
#include "language/values/date_time.h"

#include "core/shared/civil_date.h"
#include "core/shared/date_helpers.h"
#include "core/shared/string_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qv::lang {

// Ties the header's constant to the calendar constants of the core, so a change to one of them
// stops the build instead of shifting xBase dates.
static_assert(kJulianOffset == core::kJulianDayOf1970 - core::kSerialDayOf1970);

namespace {

// Day numbers of 0001-01-01 and 9999-12-31: the range a date value can take.
const std::int64_t kFirstDay = core::serialDayFromCivil(1, 1, 1);
const std::int64_t kLastDay = core::serialDayFromCivil(9999, 12, 31);

bool encodable(int day, int month, int year) { return year >= 1 && year <= 9999 && core::isCivilDate(year, month, day); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters [from, from + count) of text (1-based), blank where the text is shorter.
// IntVal writes its zeros back; the part is a copy, so the caller's text stays as it was.
std::int32_t digitsAt(std::string_view text, std::size_t from, std::size_t count);

std::string part(std::string_view text, std::size_t from, std::size_t count) {
    std::string out(count, ' ');
    for (std::size_t i = 0; i < count; ++i)
        if (from - 1 + i < text.size()) out[i] = text[from - 1 + i];
    return out;
}

std::int32_t digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    std::string chars = part(text, from, count);
    return core::IntVal(chars, count);
}

}  // namespace

// The one settings object is built at the first call and handed out by reference, so a change made
// through it affects later text conversions everywhere.
DateTimeSettings& dateTimeSettings() {
    static DateTimeSettings settings;
    return settings;
}

TQELDate loadDate(const std::uint8_t* p) {
    // The year is stored low byte first: 2024 is 0x07E8, so p[2] is E8 and p[3] is 07.
    return TQELDate{p[0], p[1], static_cast<std::uint16_t>(p[2] | p[3] << 8)};
}
void storeDate(std::uint8_t* p, TQELDate d) {
    p[0] = d.Day;
    p[1] = d.Month;
    p[2] = static_cast<std::uint8_t>(d.Year & 0xFF);
    p[3] = static_cast<std::uint8_t>(d.Year >> 8);
}
TQELTime loadTime(const std::uint8_t* p) {
    return static_cast<TQELTime>(p[0]) | static_cast<TQELTime>(p[1]) << 8 | static_cast<TQELTime>(p[2]) << 16 |
           static_cast<TQELTime>(p[3]) << 24;
}
void storeTime(std::uint8_t* p, TQELTime t) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(t >> (8 * i));
}

std::int32_t CvtDateToInt(TQELDate date) {
    // An impossible date gives the same 0 as an empty one, so callers need a single test for "no
    // date".
    if (!encodable(date.Day, date.Month, date.Year)) return 0;
    return static_cast<std::int32_t>(core::serialDayFromCivil(date.Year, date.Month, date.Day));
}

TQELDate CvtIntToDate(std::int32_t dayNumber) {
    // Day 0 would be 1899-12-30, but 0 is reserved for "no date", so that one date does not
    // survive the trip through its day number.
    if (dayNumber == 0 || dayNumber < kFirstDay || dayNumber > kLastDay) return {};
    const core::CivilDate d = core::civilFromSerialDay(dayNumber);
    return TQELDate{static_cast<std::uint8_t>(d.day), static_cast<std::uint8_t>(d.month),
                    static_cast<std::uint16_t>(d.year)};
}

std::string CvtDateToStr(std::int32_t dsize, TQELDate date) {
    const auto& s = dateTimeSettings();
    // An empty or invalid date is written with zero parts: size 10 gives 00/00/0000, which
    // CvtStrToDate reads back as the empty date.
    const bool valid = !date.empty() && core::QELValidDate(date.Day, date.Month, date.Year);
    const unsigned day = valid ? date.Day : 0, month = valid ? date.Month : 0, year = valid ? date.Year : 0;
    const bool twoDigitYear = dsize == 5 || dsize == 8;
    char text[16];
    std::size_t n = 0;
    auto digits = [&](unsigned v, int width) {  // the last `width` digits, zero-padded
        n += static_cast<std::size_t>(width);
        // Fills backwards from the new end, so higher digits drop off: 2024 at width 2 writes
        // "24".
        for (std::size_t i = n; width-- > 0; v /= 10) text[--i] = static_cast<char>('0' + v % 10);
    };
    auto dd = [&] { digits(day, 2); };
    auto mm = [&] { digits(month, 2); };
    auto yy = [&] { digits(year, twoDigitYear ? 2 : 4); };
    auto sep = [&] { text[n++] = s.DateSeparator; };
    // Size 99 is the fixed form YYYYMMDD, without separators and independent of DateType. The
    // xBase fields use it.
    if (dsize == 99) {
        yy(), mm(), dd();
    } else if (dsize == 8 || dsize == 10) {
        switch (upper(s.DateType)) {
        case 'D': dd(), sep(), mm(), sep(), yy(); break;
        case 'Y': yy(), sep(), mm(), sep(), dd(); break;
        default: mm(), sep(), dd(), sep(), yy(); break;
        }
    } else if (upper(s.DateType) == 'Y') {
        yy(), sep(), mm();
    } else {
        // Sizes 5 and 7 come here or to the branch above. They show month and year and leave the
        // day out.
        mm(), sep(), yy();
    }
    return std::string(text, std::min<std::size_t>(n, 12));
}

// Reads the parts without checking them against the calendar; CvtDateToInt later turns an
// impossible date into 0.
TQELDate CvtStrToDate(std::int32_t dsize, std::string_view text, bool& success) {
    success = true;
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return {};
    int day = 0, month = 0, year = 0;
    const bool fourDigitYear = dsize == 7 || dsize == 10;
    // The year's width moves the parts that follow it. In 'Y' order the month starts at 6 and the
    // day at 9 with four digits, at 4 and 7 with two. The separators are skipped unread.
    const std::size_t yw = fourDigitYear ? 4 : 2;
    auto num = [&](std::size_t from, std::size_t count) { return digitsAt(text, from, count); };
    if (dsize == 99) {
        year = num(1, 4);
        month = num(5, 2);
        day = num(7, 2);
    } else if (dsize == 5 || dsize == 7) {
        // These sizes hold no day, so the first of the month stands in and the result is a full
        // date.
        day = 1;
        if (upper(dateTimeSettings().DateType) == 'Y') {
            year = num(1, yw);
            month = num(yw + 2, 2);
        } else {
            month = num(1, 2);
            year = num(4, yw);
        }
    } else {
        switch (upper(dateTimeSettings().DateType)) {
        case 'D':
            day = num(1, 2);
            month = num(4, 2);
            year = num(7, yw);
            break;
        case 'Y':
            year = num(1, yw);
            month = num(yw + 2, 2);
            day = num(yw + 5, 2);
            break;
        default:
            month = num(1, 2);
            day = num(4, 2);
            year = num(7, yw);
            break;
        }
    }
    // Two-digit years above 60 fall in the 1900s and the rest in the 2000s: 61 gives 1961, 60
    // gives 2060. When all parts are zero nothing is added, or an empty date would become year
    // 2000.
    if (!fourDigitYear && dsize != 99 && (day != 0 || month != 0 || year != 0))
        year += year > 60 ? 1900 : 2000;
    TQELDate d;
    d.Day = static_cast<std::uint8_t>(day);
    d.Month = static_cast<std::uint8_t>(month);
    d.Year = static_cast<std::uint16_t>(year);
    return d;
}

std::int32_t CvtTimeToInt(TQELTime t) {
    // Hundredths are dropped here; CvtTimeToFltPt adds them back as a fraction.
    return static_cast<std::int32_t>(timeHours(t) * 3600 + timeMinutes(t) * 60 + timeSeconds(t));
}

double CvtTimeToFltPt(TQELTime t) { return CvtTimeToInt(t) + timeHundredths(t) / 100.0; }

TQELTime CvtIntToTime(std::uint32_t n) {
    // Values of a day or more are not wrapped: 90000 seconds packs as 25:00:00.
    return packTime(n / 3600, (n % 3600) / 60, n % 60, 0);
}

std::string CvtTimeToStr(std::int32_t dsize, TQELTime t) {
    unsigned h = timeHours(t);
    const unsigned m = timeMinutes(t), s = timeSeconds(t), hh = timeHundredths(t);
    const bool twelveHour = dsize == 7 || dsize == 10 || dsize == 13;
    std::string ampm;
    if (twelveHour) {
        const auto& st = dateTimeSettings();
        ampm = h >= 12 ? st.TimePMStr : st.TimeAMStr;
        if (h > 12) h -= 12;
        // Hour 0 shows as 12, except for the packed value 0, which means no time and keeps its 00.
        if (h == 0 && t != 0) h = 12;
    }
    char buf[64];
    switch (dsize) {
    case 5: std::snprintf(buf, sizeof buf, "%2.2u:%2.2u", h, m); break;
    case 7: std::snprintf(buf, sizeof buf, "%2.2u:%2.2u %2s", h, m, ampm.c_str()); break;
    case 8: std::snprintf(buf, sizeof buf, "%2.2u:%2.2u:%2.2u", h, m, s); break;
    case 10: std::snprintf(buf, sizeof buf, "%2.2u:%2.2u:%2.2u %.2s", h, m, s, ampm.c_str()); break;
    case 11: std::snprintf(buf, sizeof buf, "%2.2u:%2.2u:%2.2u.%2.2u", h, m, s, hh); break;
    case 13: std::snprintf(buf, sizeof buf, "%2.2u:%2.2u:%2.2u.%2.2u %.2s", h, m, s, hh, ampm.c_str()); break;
    default: return {};
    }
    return buf;
}

TQELTime CvtStrToTime(std::int32_t dsize, std::string_view text) {
    auto num = [&](std::size_t from) { return static_cast<unsigned>(digitsAt(text, from, 2)); };
    // Seconds exist from size 8 up and hundredths above size 10. At size 10 position 10 holds the
    // AM/PM marker instead.
    unsigned h = num(1), m = num(4), s = dsize >= 8 ? num(7) : 0, hh = dsize > 10 ? num(10) : 0;
    // Tested before the AM/PM step, so "00:00 A" reads as no time and not as midnight.
    if (h == 0 && m == 0 && s == 0 && hh == 0) return 0;
    if (dsize == 7 || dsize == 10 || dsize == 13) {
        const std::string& pm = dateTimeSettings().TimePMStr;
        // Compares the last character with the marker's first letter. At size 7 the text is "02:30
        // P", so it must already be cut to its display size.
        const bool isPm = !text.empty() && !pm.empty() && upper(text.back()) == upper(pm.front());
        if (isPm) {
            if (h < 12) h += 12;
        } else if (h == 12) {
            h = 0;
        }
        // "12:00 A" gives 0 in all parts, and packed 0 means no time. One hundredth keeps it
        // apart, and CvtTimeToStr shows hour 12 again.
        if (h == 0 && m == 0 && s == 0 && hh == 0) hh = 1;  // midnight stays a time
    }
    return packTime(h, m, s, hh);
}

double SetDateTo(TQELDate date) { return date.empty() ? 0.0 : static_cast<double>(CvtDateToInt(date)); }

double SetTime(TQELTime t) {
    const double ms = ((timeHours(t) * 60.0 + timeMinutes(t)) * 60.0 + timeSeconds(t)) * 1000.0 + timeHundredths(t) * 10.0;
    return ms / 86400000.0;
}

TQELDate GetDate(double dateTime) {
    // The upper bound is the day after the last one, so a time of day on 9999-12-31 still passes.
    // The range test also keeps the cast below defined.
    if (!std::isfinite(dateTime) || dateTime < kFirstDay || dateTime >= kLastDay + 1) return {};
    return CvtIntToDate(static_cast<std::int32_t>(std::floor(dateTime)));
}

TQELTime GetTime(double dateTime) {
    if (!std::isfinite(dateTime)) return 0;
    double frac = std::fabs(dateTime - std::trunc(dateTime));
    // Rounding to whole milliseconds absorbs the binary error of the fraction; cutting could turn
    // 14:30:00 into 14:29:59.99.
    auto ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
    // A fraction just under 1 can round up to a full day, which would pack as hour 24. It is held
    // at 23:59:59.99.
    if (ms >= 86400000) ms = 86399999;
    const auto secs = static_cast<std::uint32_t>(ms / 1000);
    return packTime(secs / 3600, (secs % 3600) / 60, secs % 60, static_cast<unsigned>((ms % 1000) / 10));
}


}  // namespace qv::lang
