#pragma once
// Packed dates and times, their integer values and their texts by display size.
//
// A date is TQELDate {Day, Month, Year 16 bits}; all zero = no date. Its integer value
// counts days from 1899-12-30 (0 = no date). A time is packed lowest byte first as
// {hundredths, seconds, minutes, hours}: the 32-bit value h<<24 | m<<16 | s<<8 | hh;
// 0 = no time. Its integer value is the seconds of the day.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::lang {

struct TQELDate {
    std::uint8_t Day = 0;
    std::uint8_t Month = 0;
    std::uint16_t Year = 0;
    bool empty() const { return Day == 0 && Month == 0 && Year == 0; }
    friend bool operator==(const TQELDate&, const TQELDate&) = default;
};
static_assert(sizeof(TQELDate) == 4);

using TQELTime = std::uint32_t;  // packed time as above

// The stored bytes of a date or time field (4 bytes, little-endian).
TQELDate loadDate(const std::uint8_t* p);
void storeDate(std::uint8_t* p, TQELDate d);
TQELTime loadTime(const std::uint8_t* p);
void storeTime(std::uint8_t* p, TQELTime t);

constexpr TQELTime packTime(unsigned hours, unsigned minutes, unsigned seconds, unsigned hundredths) {
    return (hours & 0xFFu) << 24 | (minutes & 0xFFu) << 16 | (seconds & 0xFFu) << 8 | (hundredths & 0xFFu);
}
constexpr unsigned timeHours(TQELTime t) { return t >> 24 & 0xFF; }
constexpr unsigned timeMinutes(TQELTime t) { return t >> 16 & 0xFF; }
constexpr unsigned timeSeconds(TQELTime t) { return t >> 8 & 0xFF; }
constexpr unsigned timeHundredths(TQELTime t) { return t & 0xFF; }

// The texts and formats that come from settings and the platform, set at start-up.
struct DateTimeSettings {
    char DateType = 'M';    // 'D', 'M' or 'Y': order of the parts in date texts
    char DateSeparator = '/';
    std::string TimeAMStr = "AM";
    std::string TimePMStr = "PM";
};
DateTimeSettings& dateTimeSettings();

// Offset between the Julian day numbers of xBase dates and day numbers.
inline constexpr std::int32_t kJulianOffset = 2415019;

std::int32_t CvtDateToInt(TQELDate date);
TQELDate CvtIntToDate(std::int32_t dayNumber);
std::string CvtDateToStr(std::int32_t dsize, TQELDate date);
TQELDate CvtStrToDate(std::int32_t dsize, std::string_view text, bool& success);

std::int32_t CvtTimeToInt(TQELTime time);
double CvtTimeToFltPt(TQELTime time);
TQELTime CvtIntToTime(std::uint32_t seconds);
std::string CvtTimeToStr(std::int32_t dsize, TQELTime time);
TQELTime CvtStrToTime(std::int32_t dsize, std::string_view text);

// The platform date-time value: days since 1899-12-30 with the time of day as the fraction.
double SetDateTo(TQELDate date);
double SetTime(TQELTime time);
TQELDate GetDate(double dateTime);
TQELTime GetTime(double dateTime);

}  // namespace qv::lang
