/*
 * Moves values between controls and program fields in both directions. A store first asks resolve
 * for the field as it stands now, with the array element chosen, turns the input into bytes of a
 * value type, puts them in the shared scratch block and hands them to lang::SaveFldValue as a
 * source field. Reading a time or a yes/no value takes the same resolve step and then the value
 * getters. The functions work on core::PrgData; an unbound control, or a run without a program,
 * gets its input back or an empty answer.
 */
#include "screens/forms/form_hub.h"

#include "controls/widgets/number_date_time.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/settings/sys_data.h"
#include "core/shared/date_helpers.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "screens/forms/form_hub_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace qv::ui {

using core::TGetFldInfo;
using core::TPrgData;
using namespace form_hub_detail;

namespace {

// One scratch area for the values the hub stores through the value layer.
core::AddressBlock& scratch(std::size_t need) {
    // The block grows and is reused, so its contents hold only until the next store. When a larger
    // one cannot be had the old block stays, which is why storeBytes tests the size again.
    static core::AddressBlock block;
    if (block.size() < need) {
        core::AddressBlock fresh(std::max<std::size_t>(need, 64));
        if (fresh) block = std::move(fresh);
    }
    return block;
}

void storeBytes(TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, char typ, const void* bytes, std::size_t n,
                std::int32_t dsize, std::uint8_t dec = 0) {
    core::AddressBlock& s = scratch(n + 1);
    if (s.size() < n + 1) return;
    if (n) std::memcpy(s.data(), bytes, n);
    const TGetFldInfo source = lang::fieldInfo(typ, s.addr(), dsize, static_cast<std::int32_t>(n), dec);
    lang::SaveFldValue(prg, target, targetLoc, source);
}

void storeText(TPrgData& prg, const TGetFldInfo& target, std::int32_t loc, const std::string& text) {
    storeBytes(prg, target, loc, 'A', text.data(), text.size(), static_cast<std::int32_t>(text.size()));
}

void storeDouble(TPrgData& prg, const TGetFldInfo& target, std::int32_t loc, double v, std::int32_t dsize, std::uint8_t dec) {
    storeBytes(prg, target, loc, 'N', &v, sizeof v, dsize, dec);
}

std::int32_t sizeOfTimeType(TimeType t) {
    switch (t) {
        case TimeType::tf_5: return 5;
        case TimeType::tf_7: return 7;
        case TimeType::tf_8: return 8;
        case TimeType::tf10: return 10;
        case TimeType::tf11: return 11;
        case TimeType::tf13: return 13;
    }
    return 5;
}

// The three layouts with room beyond the plain digits: a clock time uses it for the AM/PM marker,
// an elapsed time for four hour digits instead of two.
bool longHours(TimeType t) { return t == TimeType::tf_7 || t == TimeType::tf10 || t == TimeType::tf13; }
bool withSeconds(TimeType t) { return t != TimeType::tf_5 && t != TimeType::tf_7; }
bool withHundredths(TimeType t) { return t == TimeType::tf11 || t == TimeType::tf13; }

// Two or four digits at a place of the text; blanks and anything else read as 0.
unsigned digitsAt(const std::string& text, std::size_t at, std::size_t n) {
    // A blank keeps its decimal place: 07 and a blank followed by 7 both give 7, but 7 followed by
    // a blank gives 70. Places past the end of the text count as blanks.
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        v = v * 10 + (std::isdigit(static_cast<unsigned char>(c)) ? static_cast<unsigned>(c - '0') : 0u);
    }
    return v;
}

// A stored value for the time storage of program fields: a time of size 10 or seconds as a
// number of size 14 with 2 decimals.
void storeTimeValue(TPrgData& prg, const TGetFldInfo& info, std::int32_t loc, lang::TQELTime t) {
    std::uint8_t bytes[4];
    lang::storeTime(bytes, t);
    storeBytes(prg, info, loc, 'T', bytes, 4, 10);
}

}  // namespace

namespace form_hub_detail {

bool resolve(TPrgData& prg, const TWinScrnFld& b, TGetFldInfo& info) {
    if (b.FldTyp == 0) return false;
    try {
        // Looked up at every transfer instead of using the info kept at setup, since the file may
        // have been opened meanwhile; a lookup that throws means nothing can be transferred now.
        prg.GetFld(b.FldTyp, b.FldLoc, info);
    } catch (...) {
        return false;
    }
    if (info.arrayNum > 0) {
        // GetArrayElement counts from 0 and GetArrayLoc2 from 1, so element 0 asks for 1. If no
        // element comes back, info stays that of the field itself.
        if (auto element = lang::GetArrayLoc2(GetArrayElement(b) + 1, info)) info = *element;
    }
    return true;
}

}  // namespace form_hub_detail

std::int32_t GetArrayElement(const TWinScrnFld& b) {
    // Without a program the index field cannot be read, so the fixed offset is used within the
    // array: offset 7 of 5 elements gives 4, and a field that is no array gives 0.
    if (!core::PrgData) return std::clamp(b.ArrayElemOffset, 0, b.FldInfo.arrayNum > 0 ? b.FldInfo.arrayNum - 1 : 0);
    return lang::BoundArrayElement(*core::PrgData, b.ArrayTyp, b.ArrayLoc, b.ArrayElemOffset, b.FldInfo.arrayNum);
}

std::string GetWinString(char typ, std::int32_t loc, std::int32_t element, bool noFormat) {
    TPrgData* prg = core::PrgData;
    return prg ? lang::GetWinString(*prg, typ, loc, element, noFormat) : std::string();
}

std::string GetWinTimeStr(TQELTimeEnter& t, const TWinScrnFld& b) {
    TPrgData* prg = core::PrgData;
    TGetFldInfo info;
    if (!prg || !resolve(*prg, b, info)) return {};
    // Reading a value can use temporary data; the mark is put back once the numbers are in local
    // variables.
    const auto temp = prg->TempDataUsed;
    const TimeType type = t.timeFieldType();
    unsigned h = 0, m = 0, sec = 0, hs = 0;
    std::string marker;
    if (t.elapsedTime()) {
        double secs = lang::GetNumValue(info, lang::valueMode(*prg));
        if (!std::isfinite(secs) || secs < 0) secs = 0;
        // The cap is 9999:59:59, the most that four hour digits show: 9999 * 3600 + 59 * 60 + 59.
        // Below it, 3725.5 gives 1 hour, 2 minutes, 5 seconds and 50 hundredths.
        secs = std::min(secs, 35999999.0);
        const auto whole = static_cast<unsigned>(secs);
        h = whole / 3600;
        m = whole % 3600 / 60;
        sec = whole % 60;
        // A fraction such as .999 rounds to 100 hundredths and is held at 99, as there is no carry
        // into the seconds.
        hs = std::min(99u, static_cast<unsigned>(std::lround((secs - whole) * 100)));
    } else {
        const lang::TQELTime v = lang::GetTimeValue(info, lang::valueMode(*prg));
        h = lang::timeHours(v);
        m = lang::timeMinutes(v);
        sec = lang::timeSeconds(v);
        hs = v & 0xFF;
        if (longHours(type)) {
            // Hour 15 becomes 3 PM, 12 stays 12 PM, and 0:30 becomes 12:30 AM. A packed time of 0
            // keeps 00:00, so an empty time is not shown as twelve.
            const bool pm = h >= 12 && h <= 23;
            if (h > 12) h -= 12;
            if (h == 0 && v != 0) h = 12;
            const auto& dt = lang::dateTimeSettings();
            marker = pm ? (t.PMString.empty() ? dt.TimePMStr : t.PMString) : (t.AMString.empty() ? dt.TimeAMStr : t.AMString);
            t.AMSet = !pm;
        }
    }
    prg->TempDataUsed = temp;
    const bool elapsed = t.elapsedTime();
    char out[64];
    switch (type) {
        case TimeType::tf_5: std::snprintf(out, sizeof out, "%2.2u:%2.2u", h, m); break;
        case TimeType::tf_7:
            if (elapsed) std::snprintf(out, sizeof out, "%4.4u:%2.2u", h, m);
            else std::snprintf(out, sizeof out, "%2.2u:%2.2u %2s", h, m, marker.c_str());
            break;
        case TimeType::tf_8: std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u", h, m, sec); break;
        case TimeType::tf10:
            if (elapsed) std::snprintf(out, sizeof out, "%4.4u:%2.2u:%2.2u", h, m, sec);
            else std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u %.2s", h, m, sec, marker.c_str());
            break;
        case TimeType::tf11: std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u.%2.2u", h, m, sec, hs); break;
        case TimeType::tf13:
            if (elapsed) std::snprintf(out, sizeof out, "%4.4u:%2.2u:%2.2u.%2.2u", h, m, sec, hs);
            else std::snprintf(out, sizeof out, "%2.2u:%2.2u:%2.2u.%2.2u %.2s", h, m, sec, hs, marker.c_str());
            break;
    }
    return out;
}

std::string UpdateFldValueT2(const TQELTimeEnter& t, const TWinScrnFld& b, const std::string& text) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || !prg) return text;
    if (b.TypZ) return {};
    TGetFldInfo info;
    if (!resolve(*prg, b, info)) return text;
    const TimeType type = t.timeFieldType();
    double seconds = 0;
    lang::TQELTime clock = 0;
    if (t.elapsedTime()) {
        // With four hour digits the text 0012:30:15.25 has its minutes at 5, seconds at 8 and
        // hundredths at 11, which makes 45015.25 seconds.
        const std::size_t hd = longHours(type) ? 4 : 2;
        seconds = digitsAt(text, 0, hd) * 3600.0 + digitsAt(text, hd + 1, 2) * 60.0;
        if (withSeconds(type)) seconds += digitsAt(text, hd + 4, 2);
        if (withHundredths(type)) seconds += digitsAt(text, hd + 7, 2) / 100.0;
    } else {
        // The field's size of text: the marker's first letter tells the half of the day.
        const auto size = sizeOfTimeType(type);
        // Cut to the size of the type, 03:05 PM becomes 03:05 P for tf_7: one letter of the marker
        // is kept.
        clock = lang::CvtStrToTime(size, std::string_view(text).substr(0, static_cast<std::size_t>(std::max(size, 0))));
    }
    if (info.typ == 'C') {
        if (info.CBFldType == 'N' || info.CBFldType == 'F') {
            storeDouble(*prg, info, b.FldLoc, t.elapsedTime() ? seconds : lang::CvtTimeToFltPt(clock), 20, 4);
        } else {
            const std::int32_t whole =
                t.elapsedTime() ? static_cast<std::int32_t>(std::lround(seconds)) : lang::CvtTimeToInt(clock);
            storeBytes(*prg, info, b.FldLoc, 'R', &whole, 4, 11);
        }
        return text;
    }
    if (t.elapsedTime())
        storeDouble(*prg, info, b.FldLoc, seconds, 14, 2);
    else
        storeTimeValue(*prg, info, b.FldLoc, clock);
    return text;
}

void UpdateFldValueT(const TWinScrnFld& b, std::uint32_t packedTime) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || b.TypZ || !prg) return;
    TGetFldInfo info;
    if (!resolve(*prg, b, info)) return;
    if (info.typ == 'C') {
        // Milliseconds since midnight: 01:00:05 gives 3605000. Hundredths are dropped, and a full
        // day stays well inside 32 bits.
        const std::int32_t ms = static_cast<std::int32_t>(
            (lang::timeHours(packedTime) * 3600u + lang::timeMinutes(packedTime) * 60u + lang::timeSeconds(packedTime)) * 1000u);
        storeBytes(*prg, info, b.FldLoc, 'R', &ms, 4, 11);
        return;
    }
    storeTimeValue(*prg, info, b.FldLoc, packedTime);
}

namespace {

// The conversion reads any digits as a date; a text that names no calendar day is refused
// rather than stored as a date that nothing can show. Nothing typed clears the date.
std::optional<lang::TQELDate> readDate(std::int32_t dsize, const std::string& text) {
    bool ok = false;
    const lang::TQELDate d = lang::CvtStrToDate(dsize, text, ok);
    if (!ok) return std::nullopt;
    if (d.empty() || core::QELValidDate(d.Day, d.Month, d.Year)) return d;
    return std::nullopt;
}

}  // namespace

// The result is what the control should show. Depending on the type that is the typed text, a text
// made from the stored value, or nothing; ERR comes back before any store, so the field keeps its
// old date.
std::string UpdateFldValue(const TWinScrnFld& b, const std::string& text) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || !prg) return text;
    if (b.TypZ) return {};
    TGetFldInfo info;
    if (!resolve(*prg, b, info)) return text;
    const std::int32_t loc = b.FldLoc;
    char typ = info.typ == 'C' ? info.CBFldType : info.typ;
    if (info.typ == 'C') {
        // xBase fields convert in the value layer; a date that does not read is refused here.
        if (typ == 'D') {
            const auto d = readDate(info.dsize, text);
            if (!d) return "ERR";
            std::uint8_t bytes[4];
            lang::storeDate(bytes, *d);
            storeBytes(*prg, info, loc, 'D', bytes, 4, info.dsize);
            return text;
        }
        storeText(*prg, info, loc, typ == 'L' && text.empty() ? std::string("F") : text);
        return text;
    }
    switch (typ) {
        case 'B':
        case 'I':
        case 'R': {
            // Only the first 15 characters count. For 12a4 the scan passes 12, drops the a and
            // tries 124; a lone sign reaches the end of the text and leaves 0. Each pass ends the
            // loop or removes a character, so it cannot run on.
            std::string t = text.substr(0, 15);
            std::int64_t v = 0;
            // Characters that stop the number are dropped one at a time.
            for (;;) {
                const std::string_view s = lang::trim(t);
                if (s.empty()) break;
                if (auto n = lang::parseInteger(s)) {
                    v = *n;
                    break;
                }
                std::size_t at = t.find_first_not_of(' ');
                if (at < t.size() && (t[at] == '-' || t[at] == '+')) ++at;
                while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
                if (at >= t.size()) break;
                t.erase(at, 1);
            }
            const auto r = static_cast<std::int32_t>(v);
            storeBytes(*prg, info, loc, 'R', &r, 4, 11);
            // The answer is built from the number stored, not from the typed text, so dropped
            // characters vanish from the control too.
            const auto width = static_cast<std::size_t>(std::clamp(info.dsize, 1, 15));
            return rtrim(lang::padLeft(std::to_string(r), width));
        }
        case 'D': {
            const auto d = readDate(info.dsize, text);
            if (!d) return "ERR";
            std::uint8_t bytes[4];
            lang::storeDate(bytes, *d);
            storeBytes(*prg, info, loc, 'D', bytes, 4, info.dsize);
            return rtrim(GetWinString(b.FldTyp, b.FldLoc, GetArrayElement(b)));
        }
        case 'L': {
            // Nothing typed reads as no.
            const bool yes = !text.empty() && text[0] != '0' && text[0] != 'N' && text[0] != 'n';
            const std::uint8_t byte = yes ? 255 : 0;
            storeBytes(*prg, info, loc, 'L', &byte, 1, 1);
            return {};
        }
        case 'N': {
            std::string t = text.substr(0, 30);
            // A blank entry is stored as 0, and so is a text that does not read as a number.
            if (lang::trim(t).empty()) t.assign(1, '0');
            double v = 0;
            try {
                v = lang::currstrtofloat(t);
            } catch (...) {
                v = 0;
            }
            storeDouble(*prg, info, loc, v, std::max(info.dsize, 1), info.dec);
            return lang::formatFixed(v, info.dsize, info.dec).substr(0, 30);
        }
        case 'T': {
            const lang::TQELTime t = lang::CvtStrToTime(info.dsize, text);
            std::uint8_t bytes[4];
            lang::storeTime(bytes, t);
            storeBytes(*prg, info, loc, 'T', bytes, 4, info.dsize);
            return text;
        }
        default:
            storeText(*prg, info, loc, text);
            return text;
    }
}

namespace form_hub_detail {

// The value is described as 20 wide with 4 decimals whatever the field's size, and fitting it is
// left to SaveFldValue. The input comes back even when nothing could be stored.
double UpdateFldValueNum(const TWinScrnFld& b, double value) {
    TPrgData* prg = core::PrgData;
    if (b.FldTyp == 0 || b.TypZ || !prg) return value;
    TGetFldInfo info;
    if (resolve(*prg, b, info)) storeDouble(*prg, info, b.FldLoc, value, 20, 4);
    return value;
}

bool GetWinBool(const TWinScrnFld& b) {
    TPrgData* prg = core::PrgData;
    TGetFldInfo info;
    if (!prg || !resolve(*prg, b, info)) return false;
    // Text and xBase fields are judged by their first letter, T or Y in either case; an empty text
    // is no. Other types are yes when their whole value is not 0.
    if (info.typ == 'C' || info.typ == 'A') {
        const std::string t = lang::GetStrValue(info, lang::valueMode(*prg));
        const char c = t.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
        return c == 'T' || c == 'Y';
    }
    return lang::GetIntValue(info, lang::valueMode(*prg)) != 0;
}

char yesChar(bool yes) {
    // The program's own yes and no letters come first; Y and N serve while no SysData is set up.
    if (core::SysData) return yes ? core::SysData->Yes : core::SysData->No;
    return yes ? 'Y' : 'N';
}

}  // namespace form_hub_detail

}  // namespace qv::ui
