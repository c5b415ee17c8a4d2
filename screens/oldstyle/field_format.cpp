/*
 * Turns numbers into right-aligned text by way of a picture built from option bits. DoFieldFormat
 * makes the picture from size and decimals, adds a negative form, and hands it to a small
 * formatter that splits it into sections. FORMAT either stores the bits in the field's
 * specification or writes the formatted text into another field. Stored bits take effect later
 * through PictureFields, which sends values of that picture kind back to DoFieldFormat.
 */
#include "screens/oldstyle/field_format.h"

#include "core/interpreter/dispatch.h"
#include "core/errors/error_report.h"
#include "core/program/prg_data.h"
#include "core/services/screen_services.h"
#include "core/shared/string_helpers.h"
#include "language/values/external_fields.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "screens/oldstyle/command_support.h"

#include <cmath>
#include <cstdio>

namespace qv::ui::oldstyle {

namespace {

constexpr std::size_t kMaxText = 30;

// One section of a float picture: literal text before and after the digit placeholders,
// grouping when a ',' is among them, the decimals after '.', the '0's before it.
struct Section {
    std::string prefix, suffix;
    bool grouping = false;
    int decimals = 0, minInt = 0;
};

// The outermost placeholders mark the number; what lies outside them is literal. "(##0.00)" gives
// prefix "(", suffix ")", two decimals and one required integer digit.
Section parseSection(std::string_view s) {
    Section sec;
    const auto isPlace = [](char c) { return c == '#' || c == '0' || c == ',' || c == '.'; };
    std::size_t first = 0;
    while (first < s.size() && !isPlace(s[first])) ++first;
    std::size_t last = s.size();
    while (last > first && !isPlace(s[last - 1])) --last;
    sec.prefix = std::string(s.substr(0, first));
    sec.suffix = std::string(s.substr(last));
    bool afterPoint = false;
    for (std::size_t i = first; i < last; ++i) {
        const char c = s[i];
        if (c == '.') afterPoint = true;
        else if (c == ',') sec.grouping = true;
        else if (afterPoint) ++sec.decimals;
        else if (c == '0') ++sec.minInt;
    }
    return sec;
}

std::string formatSection(double magnitude, const Section& sec, const core::CurrencySettings& cs) {
    // Large enough for any finite double: at most 309 integer digits, a point, a sign and 30
    // decimals, the limit set in the next line.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::min(sec.decimals, 30), magnitude);
    std::string digits = buf;
    std::string frac;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        frac = digits.substr(dot + 1);
        digits.resize(dot);
    }
    // '#' shows no leading zero; '0' places do.
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    // Without a '0' place before the point, 0.5 with two decimals shows as ".50".
    if (digits == "0" && sec.minInt == 0) digits.clear();
    while (static_cast<int>(digits.size()) < sec.minInt) digits.insert(0, 1, '0');
    // Separators go in from the right, so earlier insertions do not shift later ones: 1234567
    // becomes 1234,567 and then 1,234,567.
    if (sec.grouping)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), 1, cs.thousandSeparator);
    std::string out = sec.prefix + digits;
    if (sec.decimals > 0) out += cs.decimalSeparator + frac;
    return out + sec.suffix;
}

// The platform's float formatting with a positive and an optional negative section: the
// negative section shows the magnitude; without one a minus goes in front.
std::string formatFloat(double v, const std::string& picture, const core::CurrencySettings& cs) {
    const auto semi = picture.find(';');
    const Section pos = parseSection(std::string_view(picture).substr(0, semi));
    std::string out;
    if (v < 0 && semi != std::string::npos) {
        out = formatSection(-v, parseSection(std::string_view(picture).substr(semi + 1)), cs);
    } else {
        out = formatSection(std::fabs(v), pos, cs);
        // A value that rounds to zero shows no minus.
        const double shown = std::round(std::fabs(v) * std::pow(10.0, pos.decimals));
        if (v < 0 && shown != 0) out.insert(0, 1, '-');
    }
    if (out.size() > kMaxText) out.resize(kMaxText);
    return out;
}

// The first matching bit wins. The blanks in the positive section take the room of the sign, so
// "12.00 " and "12.00-" line up. A picture returned without a second section gets its minus in
// front from formatFloat.
std::string negativeForm(const std::string& p, std::int32_t bits) {
    if (bits & kPicMinusBehind) return p + " ;" + p + "-";
    if (bits & kPicParens) return " " + p + " ;(" + p + ")";
    if (bits & kPicCR) return p + "  ;" + p + "CR";
    if (bits & kPicAngles) return " " + p + " ;<" + p + ">";
    return p;
}

class PictureFields final : public lang::ExternalFields {
public:
    bool formatWithPicture(const core::TGetFldInfo& f, double v, std::string& out) override {
        // Other picture kinds are declined with `out` untouched, because only for this kind does
        // PictLoc hold option bits.
        if (f.PictTyp != kFormatPictureKind) return false;
        out = DoFieldFormat(v, f.dsize, f.PictLoc, f.dec);
        return true;
    }
};

// FORMAT: the picture bits of a number field, or (RECV) its value formatted into another.
void r_format() {
    core::TPrgData& p = prg();
    const core::TSpecLinePtr op = p.GetSLInfo(0);
    if (op.Typ == 0) return;
    if (op.Typ != 'F' && !(op.Typ == 'Y' && !p.WinPrg)) {
        core::DoWarnErrDirect("You are allowed to format regular fields only, no array elements or expressions.");
        return;
    }
    core::TGetFldInfo info;
    p.GetFld(op.Typ == 'Y' ? p.BaseFld.Typ : op.Typ, op.Typ == 'Y' ? p.BaseFld.Loc : op.Loc, info);
    if (info.FldSpecLoc == 0) return;
    core::TFldSpec spec = p.GetFldSpec(info.FldSpecLoc);
    if (spec.Typ != 'N' && spec.Typ != 'O') return;
    std::int32_t bits = 0;
    // OFF leaves the bits at 0; without a receiving field it also removes the picture from the
    // specification.
    const bool off = p.GetSLFlag(13);
    if (!off) {
        if (p.GetSLFlag(10)) bits |= kPicThousands;
        if (p.GetSLFlag(11)) bits |= kPicCurrency;
        if (p.GetSLFlag(19)) bits |= kPicBlankZero;
        switch (static_cast<char>(p.GetSLTyp(12))) {
        case 'A': bits |= kPicAngles; break;
        case 'C': bits |= kPicCR; break;
        case 'P': bits |= kPicParens; break;
        case 'T': bits |= kPicMinusBehind; break;
        default: bits |= kPicMinusFront; break;
        }
    }
    const core::TSpecLinePtr recv = p.GetSLInfo(5);
    if (recv.Typ == 0) {
        spec.PictTyp = off ? 0 : kFormatPictureKind;
        spec.PictLoc = off ? 0 : bits;
        p.PutFldSpec(info.FldSpecLoc, spec);
        core::screenServices().RefreshForm();
        return;
    }
    core::TGetFldInfo target;
    p.GetFld(recv.Typ, recv.Loc, target);
    if (target.typ == 0) return;
    const double value = static_cast<double>(lang::GetNumValue(info, lang::valueMode(p)));
    std::string text = DoFieldFormat(value, info.dsize, bits, info.dec);
    // The text is filled with blanks or cut on the right to the receiver's size, so a longer
    // result loses its last characters.
    text.resize(static_cast<std::size_t>(std::max(0, target.dsize)), ' ');
    storeText(p, 5, text);
}

}  // namespace

std::string DoFieldFormat(double value, std::int32_t dsize, std::int32_t bits, std::int32_t dec) {
    const core::CurrencySettings cs;
    const std::size_t n = static_cast<std::size_t>(std::max(1, dsize));
    dec = std::max(0, dec);
    std::string p(n, '#');
    // The last dec + 2 places: "0", the point and dec zeros (only "0" without decimals).
    const std::string tail = dec > 0 ? "0." + std::string(static_cast<std::size_t>(dec), '0') : "0";
    // When the decimals alone need more than dsize, the tail becomes the whole picture and the
    // result is longer than asked.
    if (tail.size() <= n) p.replace(n - tail.size(), tail.size(), tail);
    else p = tail;
    if ((bits & kPicBlankZero) && value == 0) return std::string(n, ' ');
    std::string full = p;
    // The sign replaces a '#' place only, so a required zero or the point is not lost.
    if ((bits & kPicCurrency) && cs.currencyString.size() == 1 && full[0] == '#') full[0] = cs.currencyString[0];
    if ((bits & kPicThousands) && full.size() > 1 && full[1] == '#') full[1] = ',';
    std::string text = formatFloat(value, negativeForm(full, bits), cs);
    if (text.size() > n) {
        // Too long: again without the currency sign and separators.
        text = formatFloat(value, p, cs);
    }
    if (text.size() < n) text.insert(0, n - text.size(), ' ');
    return text;
}

lang::ExternalFields& pictureFields() {
    static PictureFields fields;
    return fields;
}

void registerFormatCommand(core::Dispatch& tables) { tables.registerCommand(120, r_format); }

}  // namespace qv::ui::oldstyle
