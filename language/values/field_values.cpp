/*
 * Reads a value described by a TGetFldInfo as an integer, double, text, date, time or logical, and
 * stores it into another field with conversion. The getters switch on the source's typ and decode
 * the bytes at loc, while xBase and memo values go through the shared externalFields().
 * SaveFldValue is the way in for stores: it makes a temporary, copies bytes between equal types,
 * or hands over to storeInto, which picks the getter that suits the target. ValueMode is passed
 * along to the getters, where it governs trimming, padding, the sign of 'I' values and how
 * logicals are read.
 */
#include "language/values/field_values.h"

#include "core/memory/address_space.h"
#include "core/runfile/le_codec.h"
#include "language/values/external_fields.h"
#include "language/values/number_text.h"
#include "platform/host.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv::lang {

namespace {

using core::Addr;

// The value's bytes; a range outside the block that holds loc is a fatal error.
// Inlined: every read and store of a value passes here.
[[gnu::always_inline]] inline const std::uint8_t* valueBytes(const TGetFldInfo& info, std::size_t n) {
    // A request for no bytes still asks for one, so loc itself is looked up even for an empty
    // value.
    return core::addressSpace().bytes(info.loc, n == 0 ? 1 : n).data();
}
[[gnu::always_inline]] inline std::uint8_t* valueBytesMut(const TGetFldInfo& info, std::size_t n) {
    return core::addressSpace().bytes(info.loc, n == 0 ? 1 : n).data();
}

// A negative size counts as 0; cast directly it would become a huge length.
std::size_t storageSize(const TGetFldInfo& info) {
    return info.isize > 0 ? static_cast<std::size_t>(info.isize) : 0;
}

// Widens by storage type without a sign. Callers that need a signed 'R' cast the result, while
// GetDateValue uses the unsigned form to turn negative values away.
std::uint32_t loadUnsigned(const TGetFldInfo& info) {
    const std::uint8_t* p = valueBytes(info, 1);
    switch (info.typ) {
    case 'B': return p[0];
    case 'I': return core::loadU16(valueBytes(info, 2));
    case 'R': return core::loadU32(valueBytes(info, 4));
    default: return 0;
    }
}

std::int32_t doubleToInt(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);  // halves to the even neighbour
    // The limit lies just inside the 64-bit range, because casting a double beyond that range is
    // undefined.
    if (v >= 9.2e18 || v <= -9.2e18) return 0;
    // Going through 64 bits keeps the low 32 bits of a large value instead of failing:
    // 4294967297.0 gives 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v)));
}

// The view points straight into the field's storage, so it must be used before that storage is
// changed or released. The length comes from dsize, not isize, and a size of zero or less gives an
// empty view.
std::string_view alphaText(const TGetFldInfo& info, std::size_t maxLen = std::numeric_limits<std::size_t>::max()) {
    const std::size_t n = std::min<std::size_t>(info.dsize > 0 ? static_cast<std::size_t>(info.dsize) : 0, maxLen);
    if (n == 0) return {};
    return {reinterpret_cast<const char*>(valueBytes(info, n)), n};
}

std::int32_t textToInt(std::string_view text) {
    if (text.size() > 20) text = text.substr(0, 20);
    text = trimRight(text);
    auto v = parseInteger(text);
    // A text that is no whole number, or lies outside 32 bits, gives 0. Unlike doubleToInt,
    // nothing is wrapped.
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(*v);
}

std::string bcdText(const TGetFldInfo& info, int decimals) {
    const std::size_t n = storageSize(info);
    if (n == 0) return {};
    return CvtBCDToStr({valueBytes(info, n), n}, decimals);
}

// xBase date texts are YYYYMMDD; the day number, or 0 for none.
std::int32_t xbaseDayNumber(const TGetFldInfo& info) {
    const std::string text(trim(externalFields().xbaseText(info)));
    if (text.empty()) return 0;
    bool ok;
    // CvtStrToDate does not check the calendar, so it is CvtDateToInt that turns an impossible
    // date into 0.
    const TQELDate d = CvtStrToDate(99, text, ok);
    return CvtDateToInt(d);
}

// A date field holds text and is parsed into a day number here; the other types are left to the
// installed owner.
std::int32_t xbaseInt(const TGetFldInfo& info) {
    if (info.CBFldType == 'D') return xbaseDayNumber(info);
    return externalFields().xbaseInt(info);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string numberText(const TGetFldInfo& info, double value) {
    std::string out;
    // The formatter is asked when a picture is set. If it declines, the value falls through to
    // fixed notation, padded on the left to the display size.
    if (info.PictTyp != 0 && externalFields().formatWithPicture(info, value, out)) return out;
    return padLeft(formatFixed(value, info.dsize, info.dec), info.dsize > 0 ? static_cast<std::size_t>(info.dsize) : 0);
}

// Right-justified in the display size; built in place (STR and every integer shown or
// stored as text come here).
std::string intText(const TGetFldInfo& info, std::int64_t v) {
    char digits[24];
    // A 64-bit integer takes at most 20 characters with its sign, so the buffer cannot run short
    // and the result needs no error check.
    const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    const std::size_t width = info.dsize > 0 ? static_cast<std::size_t>(info.dsize) : 0;
    // A number wider than dsize is returned whole, not cut: 12345 at dsize 3 stays "12345". The
    // store that follows decides what fits.
    std::string s(width > n ? width - n : 0, ' ');
    s.append(digits, n);
    return s;
}

// Gives the text before the trimming and padding that GetStrValue applies. Numbers come
// right-justified, and an unknown type gives an empty text.
std::string buildStr(const TGetFldInfo& info, const ValueMode& mode) {
    switch (info.typ) {
    case 'A':
    case 'V': {
        std::string s(alphaText(info));
        // Drops trailing control characters, zero bytes among them, but stops at a blank: "AB"
        // followed by a blank and two zero bytes keeps the blank.
        if (mode.OldStyle && !mode.ScrnFlg)
            while (!s.empty() && static_cast<unsigned char>(s.back()) < 32) s.pop_back();
        return s;
    }
    case 'B':
    case 'I': return intText(info, loadUnsigned(info));
    case 'R': return intText(info, static_cast<std::int32_t>(loadUnsigned(info)));
    case 'N': {
        double v;
        std::memcpy(&v, valueBytes(info, 8), 8);
        return numberText(info, v);
    }
    case 'D': return CvtDateToStr(info.dsize, loadDate(valueBytes(info, 4)));
    case 'T': return CvtTimeToStr(info.dsize, loadTime(valueBytes(info, 4)));
    case 'L': return CvtLogicalToStr(valueBytes(info, 1)[0] != 0 ? 1 : 0, info.dsize);
    case 'O': return formatFixed(currstrtofloat(bcdText(info, info.dec)), info.dsize, info.dec);
    // The number sits one byte into the field, so five bytes are requested to have the whole range
    // checked. With the prefix the text is at least 11 characters long.
    case 'F': return "F " + padLeft(std::to_string(core::loadI32(valueBytes(info, 5) + 1)), 9);
    case 'M': return externalFields().memoText(info);
    case 'C':
        switch (info.CBFldType) {
        case 'M': return std::string(trimRight(externalFields().xbaseText(info)));
        case 'N': return numberText(info, externalFields().xbaseDouble(info));
        case 'I': return intText(info, externalFields().xbaseInt(info));
        case 'D': return CvtDateToStr(info.dsize, CvtIntToDate(xbaseDayNumber(info)));
        case 'L': {
            const std::string t = externalFields().xbaseText(info);
            const char c = t.empty() ? 0 : upper(t[0]);
            // The width is fixed at 3 here, whatever the field's dsize says.
            return CvtLogicalToStr(c == 'T' || c == 'Y' ? 1 : 0, 3);
        }
        case 'T':
            return CvtTimeToStr(info.dsize,
                                CvtIntToTime(static_cast<std::uint32_t>(externalFields().xbaseInt(info))));
        default: return externalFields().xbaseText(info);
        }
    default: return {};
    }
}

}  // namespace

// Describes a plain field in memory. The members not set here keep their defaults, so xBase, memo
// and array details must be filled in by the caller.
TGetFldInfo fieldInfo(char typ, core::Addr loc, std::int32_t dsize, std::int32_t isize, std::uint8_t dec) {
    TGetFldInfo info;
    info.typ = typ;
    info.loc = loc;
    info.dsize = dsize;
    info.isize = isize;
    info.dec = dec;
    return info;
}

std::int32_t GetIntValue(const TGetFldInfo& info, const ValueMode& mode) {
    switch (info.typ) {
    case 'A':
    case 'V': return textToInt(alphaText(info, 20));
    case 'B': return valueBytes(info, 1)[0];
    case 'I': {
        const std::uint16_t v = core::loadU16(valueBytes(info, 2));
        // With ForCmd the 16 bits are read as signed: 0xFFFF gives -1 instead of 65535.
        return mode.ForCmd ? static_cast<std::int16_t>(v) : v;
    }
    case 'R': return core::loadI32(valueBytes(info, 4));
    case 'L': return valueBytes(info, 1)[0] != 0 ? 1 : 0;
    case 'N': {
        double v;
        std::memcpy(&v, valueBytes(info, 8), 8);
        return doubleToInt(v);
    }
    case 'D': return CvtDateToInt(loadDate(valueBytes(info, 4)));
    case 'T': return CvtTimeToInt(loadTime(valueBytes(info, 4)));
    // Asks for no decimals because textToInt takes whole numbers and gives 0 for a text it cannot
    // parse.
    case 'O': return textToInt(bcdText(info, 0));
    case 'C': return xbaseInt(info);
    default: return 0;
    }
}

double GetNumValue(const TGetFldInfo& info, const ValueMode&) {
    switch (info.typ) {
    case 'A':
    case 'V': return currstrtofloat(trim(alphaText(info, 20)));
    case 'B':
    case 'I': return static_cast<double>(loadUnsigned(info));
    // The cast restores the sign that loadUnsigned leaves out: 0xFFFFFFFF becomes -1.0.
    case 'R': return static_cast<double>(static_cast<std::int32_t>(loadUnsigned(info)));
    case 'N': {
        double v;
        std::memcpy(&v, valueBytes(info, 8), 8);
        return v;
    }
    case 'D': return CvtDateToInt(loadDate(valueBytes(info, 4)));
    // Unlike GetIntValue, this keeps the hundredths: 00:00:01.50 gives 1.5.
    case 'T': return CvtTimeToFltPt(loadTime(valueBytes(info, 4)));
    case 'O': return currstrtofloat(bcdText(info, info.dec));
    case 'C': return info.CBFldType == 'D' ? xbaseDayNumber(info) : externalFields().xbaseDouble(info);
    default: return 0.0;
    }
}

// Applies the trimming rules to buildStr's text. GetStrView repeats them for 'A' and 'V', so a
// change here must be made there too.
std::string GetStrValue(const TGetFldInfo& info, const ValueMode& mode) {
    std::string s = buildStr(info, mode);
    if (mode.OldStyle && mode.ScrnFlg) {
        // Old-style screen text is cut of trailing blanks and then padded back to dsize. A text
        // shorter than the display size gets filled up, while a longer one stays longer.
        s.resize(trimRight(s).size());
        if (info.dsize > 0 && s.size() < static_cast<std::size_t>(info.dsize)) s.resize(info.dsize, ' ');
    } else if (mode.WinPrg && !mode.StrNoTrim) {
        s.resize(trimRight(s).size());
    }
    return s;
}

// Saves the copy for 'A' and 'V' fields. Nullopt does not mean an empty value: it tells the caller
// to use GetStrValue. The view ends with the field's storage, as in alphaText.
std::optional<std::string_view> GetStrView(const TGetFldInfo& info, const ValueMode& mode) {
    if (info.typ != 'A' && info.typ != 'V') return std::nullopt;
    // This mode may have to pad with blanks that are not in the storage, which a view cannot
    // supply.
    if (mode.OldStyle && mode.ScrnFlg) return std::nullopt;
    // As buildStr and GetStrValue cut the text, without copying it.
    std::string_view s = alphaText(info);
    // ScrnFlg needs no test here, since the return above has already taken the old-style screen
    // case.
    if (mode.OldStyle)
        while (!s.empty() && static_cast<unsigned char>(s.back()) < 32) s.remove_suffix(1);
    if (mode.WinPrg && !mode.StrNoTrim) s = trimRight(s);
    return s;
}

std::string GetStrValueNoTrim(const TGetFldInfo& info, const ValueMode& mode) {
    ValueMode m = mode;
    // Works on a copy of the mode, so the caller's flags stay as they were. It switches off the
    // WinPrg trimming alone; the old-style rules still apply.
    m.StrNoTrim = true;
    return GetStrValue(info, m);
}

TQELDate GetDateValue(const TGetFldInfo& info, const ValueMode& mode) {
    switch (info.typ) {
    case 'A':
    case 'V': {
        bool ok;
        return CvtStrToDate(info.dsize, alphaText(info), ok);
    }
    case 'D': return loadDate(valueBytes(info, 4));
    case 'I':
    case 'R': {
        const std::uint32_t v = loadUnsigned(info);
        // A negative 'R' has its top bit set and arrives above the signed maximum, so it gives no
        // date.
        return v > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
                   ? TQELDate{}
                   : CvtIntToDate(static_cast<std::int32_t>(v));
    }
    case 'N': {
        const double v = GetNumValue(info, mode);
        // The bound keeps the cast to 32 bits defined, and CvtIntToDate then applies the real
        // calendar range. A fraction is dropped: 45000.75 gives day 45000.
        if (!std::isfinite(v) || std::fabs(v) > 1e8) return {};
        return CvtIntToDate(static_cast<std::int32_t>(std::trunc(v)));
    }
    case 'O': return CvtIntToDate(textToInt(bcdText(info, 0)));
    case 'C': return CvtIntToDate(xbaseDayNumber(info));
    default: return {};
    }
}

TQELTime GetTimeValue(const TGetFldInfo& info, const ValueMode& mode) {
    switch (info.typ) {
    case 'A':
    case 'V': return CvtStrToTime(info.dsize, alphaText(info));
    case 'B':
    case 'I':
    case 'R': return CvtIntToTime(loadUnsigned(info));
    case 'N': {
        const double v = GetNumValue(info, mode);
        // 4e9 lies below 2^32, so the cast is defined. Negative and non-finite values give no
        // time.
        if (!std::isfinite(v) || v < 0 || v > 4e9) return 0;
        return CvtIntToTime(static_cast<std::uint32_t>(v));
    }
    case 'O': return CvtIntToTime(static_cast<std::uint32_t>(textToInt(bcdText(info, 0))));
    case 'C': return CvtIntToTime(static_cast<std::uint32_t>(externalFields().xbaseInt(info)));
    case 'T': return loadTime(valueBytes(info, 4));
    default: return 0;
    }
}

std::uint8_t GetBoolValue(const TGetFldInfo& info, const ValueMode& mode) {
    switch (info.typ) {
    case 'B':
    case 'I':
    case 'L':
    case 'R': return valueBytes(info, 1)[0] != 0 ? 1 : 0;
    case 'A':
    case 'V': {
        // Without this test an empty text would be indexed at its first character below.
        if (info.dsize <= 0) return 0;
        if (mode.OldStyle) return valueBytes(info, 1)[0] != 0 ? 1 : 0;
        const std::string_view t = alphaText(info);
        // In a three-character text the letter sits in the middle: ".T." is tested by its T. Other
        // sizes are tested by their first character.
        const char c = upper(info.dsize == 3 ? t[1] : t[0]);
        return c == 'Y' || c == 'T' ? 1 : 0;
    }
    case 'C': {
        const std::string t = externalFields().xbaseText(info);
        if (t.empty()) return 0;
        if (mode.OldStyle) return t[0] != 0 ? 1 : 0;
        const char c = upper(t[0]);
        return c == 'Y' || c == 'T' ? 1 : 0;
    }
    default: return 0;
    }
}

// Rounds to the target's display size and decimals before storing. Stores into 'N' fields in
// memory come through here, whether converted or of the same type; a store into a temporary does
// not.
void RoundFP(const TGetFldInfo& target, double value) {
    const double v = roundToField(value, target.dsize, target.dec);
    std::memcpy(valueBytesMut(target, 8), &v, 8);
}

// Describes element n of an array, counted from 1, by copying the array's description and moving
// its position. Nullopt means n lies past the end.
std::optional<TGetFldInfo> GetArrayLoc2(std::int32_t n, const TGetFldInfo& array) {
    // A negative arrayNum switches the bound off, so the caller then answers for n.
    if (n > array.arrayNum && array.arrayNum >= 0) return std::nullopt;
    // Zero and negative n address the first element, although elemNum keeps the n that was passed.
    const std::int32_t index = n > 0 ? n - 1 : 0;
    TGetFldInfo elem = array;
    elem.elemNum = n;
    elem.FldSpecLoc = 0;
    if (array.typ == 'C') {
        // An xBase element is found by its field position, which moves by one per element. In
        // memory the step is isize bytes: element 3 of 8-byte values lies 16 bytes on.
        elem.CBFldStart = array.CBFldStart + index;
    } else {
        elem.loc = array.loc + static_cast<core::Addr>(index) * static_cast<core::Addr>(std::max(array.isize, 0));
    }
    return elem;
}

// Drops leading blanks from a number's text, and no more of them than needed: "   42" in room for
// 3 becomes " 42". Digits are never dropped here, so "  12345" in room for 4 becomes "12345" and
// is left for the store to cut. Texts of other types pass unchanged.
std::string FitNumberText(const TGetFldInfo& source, std::string text, std::size_t room) {
    const char kind = source.typ == 'C' ? source.CBFldType : source.typ;
    if (std::string_view("BIRNO").find(kind) == std::string_view::npos || text.size() <= room) return text;
    // A text of blanks alone has no first non-blank, and the minimum turns that "not found" into
    // the text's length.
    const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
    text.erase(0, std::min(blanks, text.size() - room));
    return text;
}

namespace {

// Converts by asking the source for the kind of value the target holds. Integer targets keep the
// low bits of a larger value: 300 into a 'B' becomes 44.
void storeInto(const TGetFldInfo& target, const TGetFldInfo& source, const ValueMode& mode) {
    const std::size_t tsize = storageSize(target);
    switch (target.typ) {
    case 'A':
    case 'V': {
        if (tsize == 0) return;
        // The text is a copy of its own, taken before the target is blanked, so a source that
        // shares bytes with the target is still read intact.
        const std::string text = FitNumberText(source, GetStrValueNoTrim(source, mode), tsize);
        std::uint8_t* p = valueBytesMut(target, tsize);
        std::memset(p, ' ', tsize);
        std::memcpy(p, text.data(), std::min(text.size(), tsize));
        return;
    }
    case 'B': valueBytesMut(target, 1)[0] = static_cast<std::uint8_t>(GetIntValue(source, mode)); return;
    case 'I': core::storeU16(valueBytesMut(target, 2), static_cast<std::uint16_t>(GetIntValue(source, mode))); return;
    case 'R': core::storeI32(valueBytesMut(target, 4), GetIntValue(source, mode)); return;
    case 'N': RoundFP(target, GetNumValue(source, mode)); return;
    case 'D': storeDate(valueBytesMut(target, 4), GetDateValue(source, mode)); return;
    case 'T': storeTime(valueBytesMut(target, 4), GetTimeValue(source, mode)); return;
    // True is stored as 255, but the readers test for any nonzero byte.
    case 'L': valueBytesMut(target, 1)[0] = GetBoolValue(source, mode) ? 255 : 0; return;
    case 'M': {
        const std::string text = GetStrValue(source, mode);
        std::int32_t slot = target.MemoFldArrayNum;
        // Slot -1 means the field has none yet. The new number is used for this store and is not
        // written back to target, which is const.
        if (slot == -1) slot = externalFields().addNewMemoFld(target);
        if (slot == -1) return;
        externalFields().updateMemoFldValue(target, slot, text);
        return;
    }
    case 'C':
        switch (target.CBFldType) {
        case 'A':
            // The room is the display size here, not isize as for text in memory, and the text is
            // handed over without padding.
            externalFields().xbaseAssign(
                target, FitNumberText(source, GetStrValueNoTrim(source, mode), static_cast<std::size_t>(std::max(target.dsize, 0))));
            return;
        case 'B':
        case 'I':
        case 'R':
        // For a time source GetIntValue gives seconds, which is the form the table's times are
        // read back in.
        case 'T': externalFields().xbaseAssignLong(target, GetIntValue(source, mode)); return;
        case 'D': {
            // A text is read as the date it writes (as into a D field); as a whole number it
            // would read as no date at all.
            const TQELDate d = source.typ == 'A' ? GetDateValue(source, mode) : CvtIntToDate(GetIntValue(source, mode));
            // No date is written as eight blanks, not as zeros. xbaseDayNumber trims them to an
            // empty text and gives 0 again.
            externalFields().xbaseAssign(target, d.empty() ? std::string(8, ' ') : CvtDateToStr(99, d));
            return;
        }
        case 'L': externalFields().xbaseAssign(target, GetBoolValue(source, mode) ? "T" : "F"); return;
        case 'M': externalFields().xbaseMemoAssign(target, GetStrValue(source, mode)); return;
        case 'N': externalFields().xbaseAssignDouble(target, GetNumValue(source, mode)); return;
        default: return;
        }
    default: return;  // P, F, O and the rest take no converted value
    }
}

// The source's value in its own type, for a store into a temporary. Small values go
// into `scratch`; texts into `text`.
TGetFldInfo readXbaseForTemp(const TGetFldInfo& source, const ValueMode& mode, std::string& text,
                             std::array<std::uint8_t, 8>& scratch) {
    // Starts from the source's description and then replaces type and size, so that SaveFldValue
    // can treat the result like a field in memory. Its loc does not point at the value; the caller
    // must take the bytes from text or scratch.
    TGetFldInfo v = source;
    v.typ = source.CBFldType;
    v.dec = source.dec;
    switch (source.CBFldType) {
    case 'A':
    case 'M':
        text = GetStrValueNoTrim(source, mode);
        // Memo text becomes plain 'A' text in the temporary, with both sizes set to its actual
        // length.
        v.typ = 'A';
        v.dsize = v.isize = static_cast<std::int32_t>(text.size());
        return v;
    case 'B': scratch[0] = static_cast<std::uint8_t>(GetIntValue(source, mode)); v.isize = 1; break;
    case 'L': scratch[0] = GetBoolValue(source, mode) ? 255 : 0; v.isize = 1; break;
    case 'I': core::storeU16(scratch.data(), static_cast<std::uint16_t>(GetIntValue(source, mode))); v.isize = 2; break;
    case 'R': core::storeI32(scratch.data(), GetIntValue(source, mode)); v.isize = 4; break;
    // The table keeps seconds; the temporary holds a packed time.
    case 'T': storeTime(scratch.data(), GetTimeValue(source, mode)); v.isize = 4; break;
    case 'D': storeDate(scratch.data(), GetDateValue(source, mode)); v.isize = 4; break;
    case 'N': {
        const double d = GetNumValue(source, mode);
        std::memcpy(scratch.data(), &d, 8);
        v.isize = 8;
        break;
    }
    default:
        // A type not listed above is kept as its raw text, so the temporary still gets a value.
        text = externalFields().xbaseText(source);
        v.typ = 'A';
        v.dsize = v.isize = static_cast<std::int32_t>(text.size());
        return v;
    }
    return v;
}

}  // namespace

// Stores source into target by one of three routes. A target with fileHndl -1 and a temp area
// becomes a new temporary that takes the source's type. Different types, and xBase targets, are
// converted. Equal types in memory are copied, with blanks, rounding or zeros as the type needs.
void SaveFldValue(const TGetFldInfo& target, std::int32_t targetLoc, const TGetFldInfo& source,
                  const ValueMode& mode, TempArea* temp) {
    if (target.typ == 0 && target.fileHndl != -1) return;
    if (target.fileHndl == -1 && temp) {
        std::string text;
        std::array<std::uint8_t, 8> scratch{};
        TGetFldInfo src = source;
        // Stays null for a source in memory, whose bytes are then fetched from its own storage
        // once the size is known to be above zero.
        const std::uint8_t* bytes = nullptr;
        if (source.typ == 'C') {
            src = readXbaseForTemp(source, mode, text, scratch);
            // text and scratch are locals of this block, so the pointer holds until the copy
            // below.
            bytes = (src.typ == 'A') ? reinterpret_cast<const std::uint8_t*>(text.data()) : scratch.data();
        }
        const std::int32_t size = std::max(src.isize, 0);
        // Checked before anything is written: when room is short the user is told, and neither the
        // temp area nor the target's description changes.
        if (temp->GetTempRemain() < size) {
            platform::MessageBoxRequest box;
            box.text = "No temp memory remaining";
            box.buttons = platform::MsgButtons::Ok;
            box.icon = platform::MsgIcon::Information;
            platform::host().showMessage(box);
            return;
        }
        // Taken before advanceTempDataUsed, because the same address is needed for the copy and
        // for ChgFld.
        const core::Addr dest = temp->GetCurTempDataPtr();
        if (size > 0) {
            if (!bytes) bytes = valueBytes(src, static_cast<std::size_t>(size));
            // The source may itself lie in the temp area, and memmove allows the two ranges to
            // overlap.
            std::memmove(core::addressSpace().bytes(dest, static_cast<std::size_t>(size)).data(), bytes,
                         static_cast<std::size_t>(size));
        }
        // The target's description is pointed at the new bytes even when size is 0, so an empty
        // value still replaces the earlier one.
        temp->ChgFld(targetLoc, src.typ, src.dec, size, src.dsize, dest);
        temp->advanceTempDataUsed(size);
        return;
    }
    // Two xBase fields both have typ 'C' but can differ in CBFldType, and their values are not
    // reached through loc, so they are converted as well.
    if (target.typ != source.typ || target.typ == 'C') {
        storeInto(target, source, mode);
        return;
    }
    switch (target.typ) {
    case 'A':
    case 'V': {
        const std::size_t tsize = storageSize(target);
        if (tsize == 0) return;
        // The source counts by its display size and the target by its storage: 3 characters into 5
        // leave two blanks, 8 into 5 lose the last three.
        const std::size_t n = std::min<std::size_t>(tsize, std::max(source.dsize, 0));
        std::uint8_t* p = valueBytesMut(target, tsize);
        std::memset(p, ' ', tsize);
        if (n) std::memmove(p, valueBytes(source, n), n);
        return;
    }
    case 'N': {
        double v;
        std::memcpy(&v, valueBytes(source, 8), 8);
        // Rounded even between equal types, since the target may have fewer decimals than the
        // source.
        RoundFP(target, v);
        return;
    }
    // Equal types or not, a memo needs its slot found or added, and storeInto does that.
    case 'M': storeInto(target, source, mode); return;
    default: {
        // Same storage type: a byte copy, never past either field.
        const std::size_t tsize = storageSize(target), n = std::min(tsize, storageSize(source));
        if (tsize == 0) return;
        std::uint8_t* p = valueBytesMut(target, tsize);
        if (n) std::memmove(p, valueBytes(source, n), n);
        // A longer target is cleared past the copied bytes, so nothing of its earlier value stays
        // behind.
        if (n < tsize) std::memset(p + n, 0, tsize - n);
        return;
    }
    }
}

namespace {
class StandInExternalFields final : public ExternalFields {};
StandInExternalFields standIn;
ExternalFields* installed = nullptr;
}  // namespace

// Looked up anew at each call, so an owner installed later serves the next access. A reference
// kept from before would still lead to the old one.
ExternalFields& externalFields() { return installed ? *installed : standIn; }
void setExternalFields(ExternalFields* fields) { installed = fields; }

}  // namespace qv::lang
