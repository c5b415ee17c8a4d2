// FILL and UPDTA: commands over the elements of a field.

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "language/expr/expr_code.h"
#include "language/fieldcmds/field_access.h"
#include "language/fieldcmds/field_commands.h"
#include "language/fieldcmds/field_messages.h"
#include "language/values/external_fields.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qv::lang {

using namespace fieldcmd;
namespace sl = specline;

namespace {

// Element e (absolute, 1-based) of an array whose element `start` the operand addressed.
core::TGetFldInfo elementAt(const core::TGetFldInfo& addressed, std::int32_t start, std::int32_t e) {
    // The offset is e - start, not e - 1, because the descriptor already points at element start.
    // With start 3 at address 1000 and 4-byte elements, element 5 lies at 1000 + 2 * 4 = 1008.
    core::TGetFldInfo el = addressed;
    el.elemNum = e;
    if (el.typ == 'C') {
        // Elements of an xBase field are consecutive table fields, so the field number advances by
        // one per element and loc mirrors it.
        el.CBFldStart += e - start;
        el.loc = static_cast<core::Addr>(el.CBFldStart);
    } else {
        el.loc = static_cast<core::Addr>(std::int64_t{addressed.loc} + std::int64_t{e - start} * addressed.isize);
    }
    return el;
}

std::int32_t firstElement(const core::TGetFldInfo& f) { return f.elemNum > 0 ? f.elemNum : 1; }
// A field that is no array counts as one element, which lets the loops below treat both alike.
std::int32_t elementCount(const core::TGetFldInfo& f) { return f.arrayNum > 0 ? f.arrayNum : 1; }

bool isIntegerType(char t) { return t == 'B' || t == 'I' || t == 'R'; }
char valueType(const core::TGetFldInfo& f) { return f.typ == 'C' ? f.CBFldType : f.typ; }

// Short fields are zero-extended without regard to sign. This is harmless for adding, as storeLE
// keeps only the field's own bytes: FF loads as 255, plus 1 is 256, stored as 00.
std::uint32_t loadLE(std::span<const std::uint8_t> b) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < b.size() && i < 4; ++i) v |= std::uint32_t{b[i]} << (8 * i);
    return v;
}
void storeLE(std::span<std::uint8_t> b, std::uint32_t v) {
    for (std::size_t i = 0; i < b.size() && i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void clearElement(const core::TGetFldInfo& el) {
    if (el.typ == 'C') {
        ExternalFields& x = externalFields();
        switch (el.CBFldType) {
        case 'A': x.xbaseAssign(el, ""); break;
        case 'D': x.xbaseAssign(el, "00000000"); break;
        case 'L': x.xbaseAssign(el, "F"); break;
        case 'M': x.xbaseMemoAssign(el, ""); break;
        case 'N': x.xbaseAssignDouble(el, 0.0); break;
        default: x.xbaseAssignLong(el, 0); break;
        }
        return;
    }
    auto b = storage(el, static_cast<std::size_t>(el.isize));
    // Text is cleared to blanks, everything else to zero bytes.
    std::fill(b.begin(), b.end(), isAlphaOperand(el) || el.typ == 'V' ? ' ' : 0);
}

// Takes the amount in both forms and uses the one that fits the element's type. Elements that are
// neither integer nor N stay unchanged.
void addToElement(const core::TGetFldInfo& el, std::int32_t intVal, double numVal) {
    if (el.typ == 'C') {
        ExternalFields& x = externalFields();
        // The sum is formed unsigned so that overflow wraps; signed overflow would be undefined.
        if (isIntegerType(el.CBFldType))
            x.xbaseAssignLong(el, static_cast<std::int32_t>(static_cast<std::uint32_t>(x.xbaseInt(el)) +
                                                            static_cast<std::uint32_t>(intVal)));
        else if (el.CBFldType == 'N')
            x.xbaseAssignDouble(el, x.xbaseDouble(el) + numVal);
        return;
    }
    if (isIntegerType(el.typ)) {
        auto b = storage(el, static_cast<std::size_t>(el.isize));
        storeLE(b, loadLE(b) + static_cast<std::uint32_t>(intVal));
    } else if (el.typ == 'N') {
        auto b = storage(el, 8);
        double d;
        // Copied through memcpy because the storage need not be aligned for a double.
        std::memcpy(&d, b.data(), 8);
        d += numVal;
        std::memcpy(b.data(), &d, 8);
    }
}

void updateOne(core::TPrgData& p, const core::TGetFldInfo& arr, char mode, std::int32_t times) {
    const std::int32_t start = firstElement(arr);
    const std::int32_t size = elementCount(arr);
    if (start > size) return;
    switch (mode) {
    case 'A':
    case 'S': {
        // Here times counts elements from start, and 0 or less means through the end. Start 3,
        // times 4 and size 5 give min(6, 5) = 5. The 64-bit sum keeps a large times from
        // overflowing.
        const std::int32_t last = times > 0 ? std::min<std::int64_t>(std::int64_t{start} + times - 1, size) : size;
        const bool integer = isIntegerType(valueType(arr));
        std::int32_t iv = integer ? p.GetSLInt(sl::updta_val_typ) : 0;
        double nv = integer ? 0.0 : static_cast<double>(p.GetSLNum(sl::updta_val_typ));
        // Subtraction is adding the negated amount. The integer is negated unsigned so that the
        // smallest value is defined too.
        if (mode == 'S') {
            iv = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(iv));
            nv = -nv;
        }
        for (std::int32_t e = start; e <= last; ++e) addToElement(elementAt(arr, start, e), iv, nv);
        break;
    }
    case 'C': {
        const std::int32_t last = times > 0 ? std::min<std::int64_t>(std::int64_t{start} + times - 1, size) : size;
        for (std::int32_t e = start; e <= last; ++e) clearElement(elementAt(arr, start, e));
        break;
    }
    case 'I':
    case 'D': {
        if (arr.typ == 'C') throw core::RunError::direct(std::string(fieldmsg::UpdtaXbaseInsDel));
        if (arr.arrayNum <= 0) {
            core::DoWarnErr(core::must_be_array);
            return;
        }
        std::int32_t last = size;
        // For insert and delete, times caps the last element's number: start 3 and times 4 touch
        // elements 3 and 4 only.
        if (times > 0 && times < last) last = times;
        if (last < start) return;
        const std::int32_t span = last - start + 1;
        // Capping n at the span keeps span - n from going negative. When they are equal, nothing
        // moves and the whole span is cleared.
        const std::int32_t n = std::min(p.GetSLInt(sl::updta_val_typ), span);
        if (n <= 0) return;
        const auto isize = static_cast<std::size_t>(arr.isize);
        const core::TGetFldInfo first = elementAt(arr, start, start);
        // One view covers the whole span, so elements can be shifted as a single block.
        auto bytes = storage(first, isize * static_cast<std::size_t>(span));
        const std::size_t moved = isize * static_cast<std::size_t>(span - n);
        const std::size_t shift = isize * static_cast<std::size_t>(n);
        if (mode == 'I') {
            // The ranges can overlap, hence memmove, and the shift must precede the clearing. With
            // elements 2 to 5 and n = 1, 2 to 4 move to 3 to 5, the old 5 is lost and 2 is
            // cleared.
            std::memmove(bytes.data() + shift, bytes.data(), moved);
            for (std::int32_t e = start; e < start + n; ++e) clearElement(elementAt(arr, start, e));
        } else {
            // The reverse: with the same numbers, 3 to 5 move to 2 to 4, and 5 is cleared.
            std::memmove(bytes.data(), bytes.data() + shift, moved);
            for (std::int32_t e = last - n + 1; e <= last; ++e) clearElement(elementAt(arr, start, e));
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Fills elements from the addressed one onward with a single character. Unresolved, xBase and
// zero-size fields are left alone, but the form is still refreshed.
void r_fill_fld() {
    core::TPrgData& p = prg();
    core::TGetFldInfo f;
    p.GetSLFld(sl::fill_main_typ, f);
    if (f.typ == 0 || isXbase(f) || f.isize <= 0) {
        refreshForm();
        return;
    }
    const std::string chr = p.GetSLString(sl::fill_chr_typ);
    const auto fill = static_cast<std::uint8_t>(chr.empty() ? ' ' : chr[0]);
    std::int32_t count = p.GetSLTyp(sl::fill_times_typ) ? p.GetSLInt(sl::fill_times_typ) : 1;
    if (count < 1) count = 1;
    const char mode = optionLetter(p, sl::fill_lead_flg, 'L');
    const std::int32_t start = firstElement(f);
    const std::int32_t size = elementCount(f);
    // Comparing e - start with count avoids forming start + count, which could overflow.
    for (std::int32_t e = start; e <= size && e - start < count; ++e) {
        const core::TGetFldInfo el = elementAt(f, start, e);
        auto b = storage(el, static_cast<std::size_t>(el.isize));
        if (!isAlphaOperand(el) || mode == 'A') {
            std::fill(b.begin(), b.end(), fill);
        } else if (mode == 'T') {
            // Bytes below '!' are blanks and control characters, and the fill stops at the first
            // other byte. Filling "  7  " with '*' gives "  7**" here and "**7  " in the leading
            // case; a blank field is filled entirely.
            for (auto it = b.rbegin(); it != b.rend() && *it < '!'; ++it) *it = fill;
        } else {
            for (auto it = b.begin(); it != b.end() && *it < '!'; ++it) *it = fill;
        }
    }
    refreshForm();
}

void r_update_array() {
    core::TPrgData& p = prg();
    core::TGetFldInfo list;
    p.GetSLFld(sl::updta_main_typ, list);
    const char mode = optionLetter(p, sl::updta_ins_flg, 'I');
    const std::int32_t times = p.GetSLTyp(sl::updta_times_typ) ? p.GetSLInt(sl::updta_times_typ) : 0;
    if (list.typ != 0 && list.typ != 'C' && list.isize > 0) {
        // Copy the list first: a listed field may share storage with nothing, but a store
        // must not change what is still to be read.
        const auto raw = storage(list, static_cast<std::size_t>(list.isize));
        const std::vector<std::uint8_t> refs(raw.begin(), raw.end());
        // The list ends at a reference whose first byte is 0, or where fewer bytes than a whole
        // reference remain.
        for (std::size_t at = 0; at + kOperandRefSize <= refs.size() && refs[at] != 0; at += kOperandRefSize) {
            const OperandRef r = expr_codec::loadOperand(refs.data() + at);
            core::TGetFldInfo arr;
            p.GetFld(r.typ, r.loc, arr);
            // A reference that does not resolve is skipped, and the arrays after it are still
            // updated.
            if (arr.typ == 0) continue;
            updateOne(p, arr, mode, times);
        }
    }
    refreshForm();
}

}  // namespace qv::lang
