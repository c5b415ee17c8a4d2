/*
 * The handlers read operands through the function frame, convert them to dates, times or text with
 * the value layer, and store one result in RecvFld. Several part-of-date functions fall back to
 * today's local date when their operand is missing, through dateOrToday; the conversions use
 * opDateValue, which yields an empty date instead. The clock is read through the platform host,
 * not directly from the system. Weekday and month names come from two sources: the C library's
 * locale for rf_cdow and rf_cmonth, the message table for the spelt-out dates.
 */
#include "language/functions/dates/date_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/shared/civil_date.h"
#include "core/shared/date_helpers.h"
#include "core/shared/string_helpers.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <langinfo.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace qv::lang {

namespace {

using core::TGetFldInfo;

ValueMode mode() { return valueMode(framePrg()); }

void saveText(const std::string& s, std::int32_t recv) { SaveAlpha(s, s.size(), recv); }

// The local calendar date and time of day of the host's clock.
std::tm localNow() {
    const auto now = platform::host().now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

TQELDate today() {
    // tm counts months from 0 and years from 1900, so March 2024 arrives as 2 and 124 and needs
    // both corrections.
    const std::tm tm = localNow();
    return TQELDate{static_cast<std::uint8_t>(tm.tm_mday), static_cast<std::uint8_t>(tm.tm_mon + 1),
                    static_cast<std::uint16_t>(tm.tm_year + 1900)};
}

TQELDate opDateValue(const TFuncOps& fo, std::size_t k) {
    const TGetFldInfo info = opFld(fo, k);
    return info.typ ? GetDateValue(info, mode()) : TQELDate{};
}

// Operand k, or today when it was not passed.
TQELDate dateOrToday(const TFuncOps& fo, std::size_t k) { return opGiven(fo, k) ? opDateValue(fo, k) : today(); }

// The empty test comes first, so an empty date is rejected without consulting the calendar check.
bool validDate(TQELDate d) { return !d.empty() && core::QELValidDate(d.Day, d.Month, d.Year); }

// 1 Sunday .. 7 Saturday; 0 for a date that is not a calendar date.
int dayOfWeek(TQELDate d) {
    if (!validDate(d)) return 0;
    return static_cast<int>(core::weekdayFromDays(core::daysFromCivil(d.Year, d.Month, d.Day))) + 1;
}

// A name of the user's locale in the program's code page.
std::string localeName(nl_item item) { return platform::utf8ToCp1252(nl_langinfo(item)); }

// Month m from the dictionary's messages 93 (January) to 104 (December).
std::string monthName(int m) {
    // The same text answers a month outside 1 to 12, a program without a message table and a table
    // that lacks the message, so callers always get something to print.
    constexpr const char* kMissing = "Month Error";
    if (m < 1 || m > 12) return kMissing;
    const core::MessageTable* table = core::messageTable();
    const auto text = table ? table->text(static_cast<std::uint16_t>(m + 92)) : std::nullopt;
    if (!text) return kMissing;
    return core::StripBlanks(*text);
}

void rf_date(TFuncOps& fo) { SaveDate(today(), fo.RecvFld); }

void rf_time(TFuncOps& fo) {
    const auto now = platform::host().now();
    const std::tm tm = localNow();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // A leap second (60) is held at 59. The milliseconds are a remainder that is negative for
    // clock times before the epoch, so 1000 is added first: -250 becomes 750, stored as 75
    // hundredths.
    SaveTime(packTime(static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                      static_cast<unsigned>(std::min(tm.tm_sec, 59)), static_cast<unsigned>((ms < 0 ? ms + 1000 : ms) / 10)),
             fo.RecvFld);
}

void rf_dow(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(dayOfWeek(dateOrToday(fo, 1))), fo.RecvFld); }

void rf_cdow(TFuncOps& fo) {
    const int dow = dayOfWeek(dateOrToday(fo, 1));
    // DAY_1 is Sunday in langinfo, which matches dayOfWeek's 1; the 0 of an invalid date must be
    // caught first, or the item would lie before DAY_1.
    saveText(dow == 0 ? std::string{} : localeName(static_cast<nl_item>(DAY_1 + dow - 1)), fo.RecvFld);
}

void rf_month(TFuncOps& fo) { SaveInt(dateOrToday(fo, 1).Month, fo.RecvFld); }

void rf_cmonth(TFuncOps& fo) {
    // Only the month is checked, not the whole date, so a partial date with day 0 still gets its
    // month name.
    const int m = dateOrToday(fo, 1).Month;
    saveText(m < 1 || m > 12 ? std::string{} : localeName(static_cast<nl_item>(MON_1 + m - 1)), fo.RecvFld);
}

// Four characters; a shorter year keeps NULs after its digits.
void rf_year(TFuncOps& fo) {
    std::string s = std::to_string(dateOrToday(fo, 1).Year);
    s.resize(4, '\0');
    SaveAlpha(s, 4, fo.RecvFld);
}

void rf_dtoc(TFuncOps& fo) {
    // A missing or zero size means 8. The text is cut to 12 characters at most, whatever size was
    // asked for.
    std::int32_t size = opInt(fo, 2);
    if (size == 0) size = 8;
    std::string s = CvtDateToStr(size, opDateValue(fo, 1));
    if (s.size() > 12) s.resize(12);
    saveText(s, fo.RecvFld);
}

void rf_ctod(TFuncOps& fo) { SaveDate(opDateValue(fo, 1), fo.RecvFld); }

void rf_dtor(TFuncOps& fo) { SaveRec(opInt(fo, 1), fo.RecvFld); }

void rf_rtod(TFuncOps& fo) {
    // Operand 1 is resolved once and read as a number only for the "O" form.
    const TGetFldInfo info = opFld(fo, 1);
    // With O, a nonzero number is taken as a Julian day, its fraction dropped. Zero, or any other
    // letter, falls through to the ordinary date conversion of the same operand.
    if (opLetter(fo, 2) == 'O') {
        const double n = info.typ ? GetNumValue(info, mode()) : 0.0;
        if (n != 0) return SaveDate(JulianToDate(static_cast<std::int64_t>(n)), fo.RecvFld);
    }
    SaveDate(info.typ ? GetDateValue(info, mode()) : TQELDate{}, fo.RecvFld);
}

void rf_ttoc(TFuncOps& fo) {
    TGetFldInfo info = opFld(fo, 1);
    if (!info.typ) return saveText({}, fo.RecvFld);
    const std::int32_t size = opInt(fo, 2);
    // An alpha operand is never read past its own storage.
    if (size > 0 && (!core::isAlphaOperand(info) || size <= info.dsize)) info.dsize = size;
    std::string s = GetStrValue(info, mode());
    // The result has exactly the requested length even where dsize was left alone: a 5-byte alpha
    // operand with size 8 is read over its 5 bytes and then filled with blanks to 8.
    if (size > 0) s.resize(static_cast<std::size_t>(size), ' ');
    saveText(s, fo.RecvFld);
}

void rf_ctot(TFuncOps& fo) {
    const TGetFldInfo info = opFld(fo, 1);
    // A missing operand stores time value 0 instead of being converted.
    SaveTime(info.typ ? GetTimeValue(info, mode()) : 0, fo.RecvFld);
}

void rf_ttor(TFuncOps& fo) { SaveRec(opInt(fo, 1), fo.RecvFld); }

// opNumFld is evaluated before SaveNum runs, so NumFld() already describes the operand when the
// number is stored.
void rf_ttof(TFuncOps& fo) { SaveNum(fo.RecvFld, opNumFld(fo, 1)); }

// Day (a blank-padded two-character number), month name and year; with S the month's first
// three letters and the year's last two digits.
struct DateWords {
    std::string day, month, year;
};
DateWords dateWords(const TFuncOps& fo) {
    const TQELDate d = opDateValue(fo, 1);
    const bool shortForm = opLetter(fo, 2) == 'S';
    DateWords w;
    w.day = core::StripBlanks(padLeft(std::to_string(d.Day), 2));
    w.month = monthName(d.Month);
    std::string year = padLeft(std::to_string(d.Year), 4);
    if (shortForm) {
        if (w.month.size() > 3) w.month.resize(3);
        // Padding the year to four characters first keeps size() - 2 from dropping below zero for
        // a one-digit year; 2024 becomes 24.
        year = year.substr(year.size() - 2);
    }
    w.year = core::StripBlanks(year);
    return w;
}

void rf_DMY(TFuncOps& fo) {
    const DateWords w = dateWords(fo);
    saveText(w.day + " " + w.month + " " + w.year, fo.RecvFld);
}

void rf_MDY(TFuncOps& fo) {
    const DateWords w = dateWords(fo);
    saveText(w.month + " " + w.day + ", " + w.year, fo.RecvFld);
}

void rf_DTOS(TFuncOps& fo) { SaveAlpha(CvtDateToStr(99, opDateValue(fo, 1)), 8, fo.RecvFld); }

void rf_dom(TFuncOps& fo) {
    const TQELDate d = dateOrToday(fo, 1);
    // Unlike rf_month, which saves the stored month unchecked, this saves 0 unless the whole date
    // is valid.
    SaveInt(validDate(d) ? d.Day : 0, fo.RecvFld);
}

// Characters 1-4, 5-6 and 7-8 as decimal numbers (each up to its first non-digit), put
// together without a validity check: programs build partial dates with it.
void rf_STOD(TFuncOps& fo) {
    std::string s = opTextNoTrim(fo, 1);
    // Short text is filled with blanks to 8 so that each substr starts inside the string. For
    // "202405" the year is 2024, the month 5, and the day is read from two blanks.
    s.resize(std::max<std::size_t>(s.size(), 8), ' ');
    auto part = [&](std::size_t from, std::size_t n) {
        std::string p = s.substr(from, n);
        return core::IntVal(std::span<char>(p.data(), p.size()), n);
    };
    const TQELDate d{static_cast<std::uint8_t>(part(6, 2)), static_cast<std::uint8_t>(part(4, 2)),
                     static_cast<std::uint16_t>(part(0, 4))};
    SaveDate(d, fo.RecvFld);
}

}  // namespace

// The limits are the day numbers of the first and last day of the supported years, worked out once
// on the first call. The range test comes before the conversion, so the parts are narrowed to the
// date's small fields only for a year that a date supports.
TQELDate JulianToDate(std::int64_t n) {
    static const std::int64_t first = core::julianDayFromCivil(core::MinYear, 1, 1);
    static const std::int64_t last = core::julianDayFromCivil(core::MaxYear, 12, 31);
    if (n < first || n > last) return {};
    const core::CivilDate d = core::civilFromJulianDay(n);
    return TQELDate{static_cast<std::uint8_t>(d.day), static_cast<std::uint8_t>(d.month),
                    static_cast<std::uint16_t>(d.year)};
}

// Function numbers 83, 85 and 89 share rf_ctot: each converts its operand to a time, whatever type
// the operand has.
void registerDateFunctions(core::Dispatch& tables) {
    tables.registerFunction(2, rf_date);
    tables.registerFunction(10, rf_time);
    tables.registerFunction(23, rf_dow);
    tables.registerFunction(24, rf_cdow);
    tables.registerFunction(25, rf_month);
    tables.registerFunction(26, rf_cmonth);
    tables.registerFunction(27, rf_year);
    tables.registerFunction(32, rf_dtoc);
    tables.registerFunction(33, rf_ctod);
    tables.registerFunction(34, rf_dtor);
    tables.registerFunction(35, rf_rtod);
    tables.registerFunction(82, rf_ttoc);
    tables.registerFunction(83, rf_ctot);
    tables.registerFunction(84, rf_ttor);
    tables.registerFunction(85, rf_ctot);
    tables.registerFunction(89, rf_ctot);
    tables.registerFunction(90, rf_ttof);
    tables.registerFunction(117, rf_DMY);
    tables.registerFunction(118, rf_DTOS);
    tables.registerFunction(124, rf_MDY);
    tables.registerFunction(150, rf_dom);
    tables.registerFunction(316, rf_STOD);
}

}  // namespace qv::lang
