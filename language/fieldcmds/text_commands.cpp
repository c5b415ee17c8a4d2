// INSERT, UP, JUST and TRIM: commands that edit the text of an alpha field.

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "language/expr/expr_code.h"
#include "language/fieldcmds/field_access.h"
#include "language/fieldcmds/field_commands.h"
#include "language/fieldcmds/field_messages.h"
#include "language/fieldcmds/text_routines.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"

#include <algorithm>
#include <vector>

namespace qv::lang {

using namespace fieldcmd;
namespace sl = specline;

namespace {

// A marker is a backslash, an asterisk and the digit of the value to put in its place.
constexpr std::size_t kMarkerSize = 3;

std::string insertedChars(core::TPrgData& p, const OperandRef& ref) {
    core::TGetFldInfo v;
    p.GetFld(ref.typ, ref.loc, v);
    if (v.typ == 'A' || v.typ == 'V') {
        const auto b = textOf(v);
        return {b.begin(), b.end()};
    }
    return v.typ ? GetStrValue(v, valueMode(p)) : std::string{};
}

// Checks the target of UP, JUST and TRIM: alpha in program storage.
bool alphaTarget(const core::TGetFldInfo& f, std::string_view xbaseText) {
    if (f.typ == 'C') {
        core::DoWarnErrDirect(xbaseText);
        return false;
    }
    if (f.typ != 'A' && f.typ != 'V') {
        core::DoWarnErr(core::must_be_alpha);
        return false;
    }
    return true;
}

}  // namespace

void r_insert() {
    core::TPrgData& p = prg();
    core::TGetFldInfo target;
    p.GetSLFld(sl::insert_into_typ, target);
    if (target.typ != 'A' && target.typ != 'V' && !(target.typ == 'C' && target.CBFldType == 'A')) return;
    core::TGetFldInfo list;
    p.GetSLFld(sl::insert_main_typ, list);
    std::vector<OperandRef> values;
    if (list.typ != 0 && list.typ != 'C' && list.isize > 1) {
        const std::size_t count = static_cast<std::size_t>(list.isize - 1) / kOperandRefSize;
        const auto raw = storage(list, count * kOperandRefSize);
        for (std::size_t i = 0; i < count; ++i) values.push_back(expr_codec::loadOperand(raw.data() + i * kOperandRefSize));
    }
    EditableText text(target);
    auto t = text.bytes();
    // The search resumes after each inserted value, so a value that itself holds a marker
    // is kept as it is rather than expanded again (which could go on for ever).
    std::size_t from = 0;
    for (;;) {
        std::size_t at = from;
        while (at + kMarkerSize <= t.size() && !(t[at] == '\\' && t[at + 1] == '*' && CnvtStrToInt(t.subspan(at + 2, 1)) >= 0))
            ++at;
        if (at + kMarkerSize > t.size()) break;
        const std::int32_t n = CnvtStrToInt(t.subspan(at + 2, 1));
        if (n < 1 || static_cast<std::size_t>(n) > values.size()) break;
        const auto pos = static_cast<std::int32_t>(at + 1);
        DeleteChrs(t, pos, static_cast<std::int32_t>(kMarkerSize), ' ');
        const std::string chars = insertedChars(p, values[static_cast<std::size_t>(n - 1)]);
        const std::size_t len = std::min(chars.size(), t.size() - at);
        InsertChrs(t, pos, static_cast<std::int32_t>(len));
        std::copy_n(chars.begin(), len, t.begin() + static_cast<std::ptrdiff_t>(at));
        from = at + len;
    }
    text.commit();
    refreshForm();
}

void r_upcase_fld() {
    core::TPrgData& p = prg();
    core::TGetFldInfo f;
    p.GetSLFld(sl::up_main_typ, f);
    if (!alphaTarget(f, fieldmsg::UpXbase)) return;
    UpCaseFld(textOf(f), p.GetSLFlag(sl::up_all_flg));
    refreshForm();
}

void r_justify_fld() {
    core::TPrgData& p = prg();
    core::TGetFldInfo f;
    p.GetSLFld(sl::just_main_typ, f);
    if (!alphaTarget(f, fieldmsg::JustXbase)) return;
    JustifyFld(textOf(f), optionLetter(p, sl::just_center_flg, 'C'));
    refreshForm();
}

void r_trim() {
    core::TPrgData& p = prg();
    core::TGetFldInfo f;
    p.GetSLFld(sl::trim_main_typ, f);
    if (!alphaTarget(f, fieldmsg::TrimXbase)) return;
    auto t = textOf(f);
    if (optionLetter(p, sl::trim_lead_flg, 'T') == 'L') DeleteChrs(t, 1, GetLeadingSpaces(t), ' ');
    else TrimBlanks(t);
    refreshForm();
}

}  // namespace qv::lang
