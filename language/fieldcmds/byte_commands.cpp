// XFER, MID and DELC: commands that move characters and bytes.

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/program_seams.h"
#include "language/fieldcmds/field_access.h"
#include "language/fieldcmds/field_command_seams.h"
#include "language/fieldcmds/field_commands.h"
#include "language/fieldcmds/field_messages.h"
#include "language/fieldcmds/text_routines.h"
#include "language/values/date_time.h"
#include "language/values/external_fields.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace qv::lang {

using namespace fieldcmd;
namespace sl = specline;

namespace {

// One side of a transfer: bytes in the address space, or an xBase field's raw text.
struct XferSide {
    // Stays false when no field was named or an area's bounds were exceeded; r_move_data then
    // stops without moving anything.
    bool present = false;
    bool area = false;           // a memory area: its bounds are checked, not cut
    core::Addr addr = 0;
    std::size_t avail = 0;       // bytes from addr to the end of the storage that holds it
    std::optional<core::TGetFldInfo> xbase;
    // A working copy of the field's text: changes made here reach the field only through
    // xbaseAssign.
    std::string xbaseText;
};

// Resolves one operand of the transfer. With a nonzero area number in memOffset, the value at
// fldOffset is a position counted from 1 inside that area; otherwise fldOffset names a field. An
// area that is not allocated stops the program with a RunError, while a range past the area's end
// only warns and leaves the side not present.
XferSide xferSide(core::TPrgData& p, std::int32_t fldOffset, std::int32_t memOffset, std::int32_t count) {
    XferSide side;
    const std::int32_t areaNum = p.GetSLTyp(memOffset) ? p.GetSLInt(memOffset) : 0;
    if (areaNum != 0) {
        const auto mem = core::programSeams().memoryArea(areaNum);
        if (!mem) throw core::RunError(core::no_memory_area_is_allocated);
        std::int32_t pos = p.GetSLInt(fldOffset);
        if (pos < 1) pos = 1;
        // With an area of 100 bytes and position 95, a count of 6 ends exactly at 100 and passes,
        // while 7 is refused. The sum is taken in 64 bits so that a huge position or count cannot
        // wrap and slip through.
        if (std::int64_t{pos} - 1 + count > mem->size) {
            core::DoWarnErr(core::exceed_extra_mem_size);
            return side;
        }
        side.present = true;
        side.area = true;
        side.addr = mem->loc + static_cast<core::Addr>(pos - 1);
        // After the bounds check this is at least count, so a memory area is never the side that
        // shortens the transfer.
        side.avail = static_cast<std::size_t>(mem->size - (pos - 1));
        return side;
    }
    core::TGetFldInfo f;
    p.GetSLFld(fldOffset, f);
    // Type 0 means no field was given here; the side stays not present and no warning is raised.
    if (f.typ == 0) return side;
    side.present = true;
    if (isXbase(f)) {
        side.xbase = f;
        side.xbaseText = externalFields().xbaseText(f);
        side.avail = side.xbaseText.size();
        return side;
    }
    side.addr = f.loc;
    side.avail = core::addressSpace().extent(f.loc);
    return side;
}

// The stored bytes of a MID source: program storage as it is, an xBase field's value in
// the bytes of its own type.
std::vector<std::uint8_t> sourceBytes(core::TPrgData& p, const core::TGetFldInfo& src) {
    if (!isXbase(src)) {
        const auto b = storage(src, static_cast<std::size_t>(std::max(src.isize, 0)));
        return {b.begin(), b.end()};
    }
    const ValueMode mode = valueMode(p);
    // Writes the low n bytes of v, lowest first, whatever the host's byte order: 0x0102 with n = 2
    // becomes 02 01. Higher bytes are dropped, so 300 with n = 1 becomes 44.
    auto le = [](std::uint32_t v, std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
        return out;
    };
    switch (src.CBFldType) {
    case 'B': return le(static_cast<std::uint32_t>(GetIntValue(src, mode)), 1);
    case 'I': return le(static_cast<std::uint32_t>(GetIntValue(src, mode)), 2);
    case 'R': return le(static_cast<std::uint32_t>(GetIntValue(src, mode)), 4);
    case 'T': {
        std::vector<std::uint8_t> out(4);
        storeTime(out.data(), GetTimeValue(src, mode));
        return out;
    }
    case 'D': {
        std::vector<std::uint8_t> out(4);
        storeDate(out.data(), GetDateValue(src, mode));
        return out;
    }
    case 'N': {
        const double d = GetNumValue(src, mode);
        std::vector<std::uint8_t> out(8);
        std::memcpy(out.data(), &d, 8);
        return out;
    }
    // True is stored as 255 rather than 1, so the byte has all its bits set.
    case 'L': return {static_cast<std::uint8_t>(GetBoolValue(src, mode) ? 255 : 0)};
    default: {
        const std::string t = externalFields().xbaseText(src);
        return {t.begin(), t.end()};
    }
    }
}

// Accepts plain 'A' fields and xBase fields of type 'A' or 'M'. r_del_chrs narrows this further by
// turning 'M' away.
bool editableAlpha(const core::TGetFldInfo& f) {
    return f.typ == 'A' || (f.typ == 'C' && (f.CBFldType == 'A' || f.CBFldType == 'M'));
}

}  // namespace

// Both sides are resolved before a byte moves, so a refusal on the destination leaves everything
// as it was. Fields are cut to what they can hold with a warning, whereas memory areas have
// already been refused in xferSide if the range did not fit.
void r_move_data() {
    core::TPrgData& p = prg();
    // In record mode the same two slots are read as plain integers and handed to the seam, and the
    // byte count is not looked at.
    if (p.GetSLFlag(sl::xfer_rec_buff_flg)) {
        fieldCommandSeams().xferXbaseRecord(p, p.GetSLInt(sl::xfer_from_typ), p.GetSLInt(sl::xfer_to_typ));
        return;
    }
    const std::int32_t n = p.GetSLInt(sl::xfer_nchr_typ);
    if (n < 1) return;
    XferSide from = xferSide(p, sl::xfer_from_typ, sl::xfer_fmem_typ, n);
    if (!from.present) return;
    XferSide to = xferSide(p, sl::xfer_to_typ, sl::xfer_tmem_typ, n);
    if (!to.present) return;
    // A byte count past the storage of either side is cut to what both hold.
    const std::size_t count = std::min({static_cast<std::size_t>(n), from.avail, to.avail});
    if (count < static_cast<std::size_t>(n)) core::DoWarnErrDirect(fieldmsg::XferCut);
    if (count == 0) return;
    // The bytes pass through a separate buffer, so source and destination may overlap: memcpy
    // straight from one to the other would be undefined in that case.
    std::vector<std::uint8_t> bytes(count);
    if (from.xbase) std::memcpy(bytes.data(), from.xbaseText.data(), count);
    else std::memcpy(bytes.data(), core::addressSpace().bytes(from.addr, count).data(), count);
    if (to.xbase) {
        // Only the first count characters are replaced and the rest of the old text is kept. This
        // cannot overrun, because count was cut to to.avail, the length of this text.
        std::memcpy(to.xbaseText.data(), bytes.data(), count);
        externalFields().xbaseAssign(*to.xbase, to.xbaseText);
    } else {
        std::memcpy(core::addressSpace().bytes(to.addr, count).data(), bytes.data(), count);
    }
}

// Places source bytes into an alpha field or memory area from a position counted from 1. The
// target never grows: what does not fit behind the start position is dropped.
void r_stuff() {
    core::TPrgData& p = prg();
    core::TGetFldInfo target;
    p.GetSLMemOrFld(sl::mid_main_typ, sl::mid_mem_area_typ, target);
    if (!editableAlpha(target)) {
        core::DoWarnErr(core::must_be_alpha);
        return;
    }
    EditableText text(target);
    auto out = text.bytes();
    std::int32_t start = p.GetSLTyp(sl::mid_start_typ) ? p.GetSLInt(sl::mid_start_typ) : 1;
    if (start < 1) start = 1;
    // A start past the end changes nothing but still refreshes the form. This also catches an
    // empty target, and it keeps the subtraction that limits count below from wrapping.
    if (static_cast<std::size_t>(start) > out.size()) {
        refreshForm();
        return;
    }
    core::TGetFldInfo src;
    p.GetSLFld(sl::mid_fld_typ, src);
    // A copy of the source is taken before the target is touched, so a field can be its own
    // source. With no source field the list is empty and nothing is written.
    const std::vector<std::uint8_t> bytes = src.typ ? sourceBytes(p, src) : std::vector<std::uint8_t>{};
    std::size_t count = static_cast<std::size_t>(std::max(p.GetSLInt(sl::mid_nchr_typ), 0));
    // A count of 0, or one larger than the source, means the whole source.
    if (count == 0 || count > bytes.size()) count = bytes.size();
    // For a 10-byte target, start 8 and 5 source bytes, the room is 10 - 7 = 3, so 3 bytes are
    // written.
    count = std::min(count, out.size() - static_cast<std::size_t>(start - 1));
    if (count > 0) {
        // Has to come before the copy, since both work on the same bytes. Without the insert flag
        // the copy simply overwrites what is there.
        if (p.GetSLFlag(sl::mid_ins_flg)) InsertChrs(out, start, static_cast<std::int32_t>(count));
        std::copy_n(bytes.begin(), count, out.begin() + (start - 1));
        text.commit();
    }
    refreshForm();
}

void r_del_chrs() {
    core::TPrgData& p = prg();
    core::TGetFldInfo target;
    p.GetSLMemOrFld(sl::delc_main_typ, sl::delc_mem_area_typ, target);
    if (!editableAlpha(target) || target.CBFldType == 'M') {
        core::DoWarnErr(core::must_be_alpha);
        return;
    }
    const std::int32_t area = p.GetSLTyp(sl::delc_mem_area_typ) ? p.GetSLInt(sl::delc_mem_area_typ) : 0;
    // Areas 1 to 4 are passed a zero byte as the filler for DeleteChrs; other targets are passed a
    // space.
    const bool memArea = area >= 1 && area <= 4;
    const std::int32_t n = p.GetSLInt(sl::delc_nchr_typ);
    // Only a count of exactly 0 stops here; a negative one is passed on to DeleteChrs.
    if (n == 0) return;
    std::int32_t start = p.GetSLInt(sl::delc_start_typ);
    if (start < 1) start = 1;
    EditableText text(target);
    DeleteChrs(text.bytes(), start, n, memArea ? 0 : ' ');
    text.commit();
    refreshForm();
}

}  // namespace qv::lang
