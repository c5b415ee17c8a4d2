// DATE and TIME: reading the clock into a field, or setting the computer's clock from one.

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "language/fieldcmds/field_access.h"
#include "language/fieldcmds/field_command_seams.h"
#include "language/fieldcmds/field_commands.h"
#include "language/fieldcmds/field_messages.h"
#include "language/values/date_time.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"
#include "platform/host.h"

#include <ctime>

namespace qv::lang {

using namespace fieldcmd;
namespace sl = specline;

namespace {

// Breaks a clock reading into local calendar parts. localtime_r fills the caller's own struct, so
// no shared static buffer is involved.
std::tm localNow(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Puts the packed value into a temporary 4-byte cell and saves it as if it came from a field of
// type typ, which leaves the conversion to the target's own type to SaveFldValue. For 'D', packed
// holds the day in bits 0-7, the month in 8-15 and the year in 16-31; for 'T' it is the result of
// packTime.
void storeValue(core::TPrgData& p, const core::TGetFldInfo& target, std::int32_t targetLoc, char typ,
                std::uint32_t packed) {
    // The cell lives in the program's address space because the source field is described by an
    // address; it must last until SaveFldValue returns.
    core::AddressBlock cell(4);
    if (!cell) throw core::RunError(core::no_memory_avail);
    if (typ == 'D') storeDate(cell.data(), TQELDate{static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                                                    static_cast<std::uint16_t>(packed >> 16)});
    else storeTime(cell.data(), packed);
    SaveFldValue(p, target, targetLoc, fieldInfo(typ, cell.addr(), typ == 'D' ? 8 : 10, 4));
}

void showRefusal(std::string_view text) {
    platform::host().showMessage({std::string(fieldmsg::ClockCaption), std::string(text), platform::MsgButtons::Ok,
                                  platform::MsgIcon::Error, true});
}

// Matches a plain field of type t as well as an xBase field whose own type is t.
bool isOfType(const core::TGetFldInfo& f, char t) { return f.typ == t || (f.typ == 'C' && f.CBFldType == t); }

}  // namespace

void r_get_set_date() {
    core::TPrgData& p = prg();
    const core::TSpecLinePtr ref = p.GetSLInfo(sl::date_main_typ);
    core::TGetFldInfo f;
    p.GetFld(ref.Typ, ref.Loc, f);
    if (!isOfType(f, 'D')) {
        core::DoWarnErr(core::must_be_date);
        return;
    }
    const auto now = platform::host().now();
    std::tm tm = localNow(now);
    // Any letter other than 'S' takes the reading path, so the clock is changed only on an
    // explicit 'S'.
    if (optionLetter(p, sl::date_get_flg, 'G') != 'S') {
        // struct tm counts months from 0 and years from 1900. For 15 March 2024 it holds 15, 2 and
        // 124, which pack as 15, 3 and 2024, giving 0x07E8030F.
        const std::uint32_t packed = static_cast<std::uint32_t>(tm.tm_mday) | static_cast<std::uint32_t>(tm.tm_mon + 1) << 8 |
                                     static_cast<std::uint32_t>(tm.tm_year + 1900) << 16;
        storeValue(p, f, ref.Loc, 'D', packed);
        refreshForm();
        return;
    }
    const TQELDate d = GetDateValue(f, valueMode(p));
    // Starting from the current local time keeps the time of day; only the date parts are
    // replaced.
    std::tm want = tm;
    want.tm_mday = d.Day;
    want.tm_mon = d.Month - 1;
    want.tm_year = d.Year - 1900;
    // Lets mktime work out whether daylight saving applies on the new date. Keeping today's flag
    // could shift the result by an hour.
    want.tm_isdst = -1;
    const std::time_t t = std::mktime(&want);
    // The tests run left to right, so an empty date or a failed conversion shows the refusal
    // without touching the clock.
    if (d.empty() || t == static_cast<std::time_t>(-1) ||
        !fieldCommandSeams().setLocalTime(std::chrono::system_clock::from_time_t(t)))
        showRefusal(fieldmsg::CannotSetDate);
}

void r_get_set_time() {
    core::TPrgData& p = prg();
    const core::TSpecLinePtr ref = p.GetSLInfo(sl::time_main_typ);
    core::TGetFldInfo f;
    p.GetFld(ref.Typ, ref.Loc, f);
    if (!isOfType(f, 'T')) {
        core::DoWarnErr(core::must_be_time);
        return;
    }
    const auto now = platform::host().now();
    std::tm tm = localNow(now);
    if (optionLetter(p, sl::time_get_flg, 'G') != 'S') {
        // Taken from the same reading as tm, so the fraction belongs to the second stored beside
        // it. Dividing by 10 below gives hundredths: 987 ms becomes 98.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        storeValue(p, f, ref.Loc, 'T',
                   packTime(static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                            static_cast<unsigned>(tm.tm_sec), static_cast<unsigned>(ms / 10)));
        refreshForm();
        return;
    }
    const TQELTime t = GetTimeValue(f, valueMode(p));
    // Today's date is kept and only hours, minutes and seconds are replaced; the field's
    // hundredths are not carried over, so the clock is set to a whole second.
    std::tm want = tm;
    want.tm_hour = static_cast<int>(timeHours(t));
    want.tm_min = static_cast<int>(timeMinutes(t));
    want.tm_sec = static_cast<int>(timeSeconds(t));
    want.tm_isdst = -1;
    const std::time_t at = std::mktime(&want);
    // As with the date, a failed conversion skips the call that sets the clock, and either failure
    // ends in the same message.
    if (at == static_cast<std::time_t>(-1) || !fieldCommandSeams().setLocalTime(std::chrono::system_clock::from_time_t(at)))
        showRefusal(fieldmsg::CannotSetTime);
}

}  // namespace qv::lang
