// REDEF, ADD, ALLOC, DEALOC and REMVA: declaring fields and their storage at run time.

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/held_blocks.h"
#include "core/runfile/run_file_codec.h"
#include "core/shared/field_sizes.h"
#include "language/fieldcmds/field_access.h"
#include "language/fieldcmds/field_command_seams.h"
#include "language/fieldcmds/field_commands.h"
#include "language/fieldcmds/field_messages.h"
#include "language/vocabulary/specline.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace qv::lang {

using namespace fieldcmd;
namespace sl = specline;

namespace {

// The same letters as kAddTypes except 'F', so a field cannot be redefined into a field pointer.
constexpr std::string_view kRedefTypes = "ABNPRTDLIO";
constexpr std::string_view kAddTypes = "ABDFILNOPRT";

// Handles ASCII letters only and does not depend on the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool oneOf(std::string_view set, char c) { return c != 0 && set.find(c) != std::string_view::npos; }

// Name is a fixed-size array that need not end in a zero, so its length is given explicitly and
// the trailing padding is stripped for use in messages.
std::string fieldName(const core::TFldSpec& f) {
    std::string n(f.Name, sizeof f.Name);
    while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
    return n;
}

// Bytes of all elements; nullopt when the size does not fit a field.
std::optional<std::size_t> storageSize(char typ, std::int32_t dsize, std::int32_t arrayNum) {
    const std::int64_t isize = core::GetInternalSize(typ, dsize);
    // An array count of 0 marks a single value and counts as one element. The product is formed in
    // 64 bits: 50000 elements of 50000 bytes give 2,500,000,000, which is over the 32-bit limit
    // and yields nullopt instead of a wrapped size.
    const std::int64_t total = isize * std::max<std::int64_t>(arrayNum, 1);
    if (isize < 0 || total > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::size_t>(total);
}

// A field owns its storage when it was allocated at run time and is a block of its own,
// outside the program's field segments.
bool ownsStorage(core::TPrgData& p, const core::TFldSpec& f) {
    if (!f.Alloc || f.FileFld || f.Pos == 0) return false;
    for (const auto& seg : p.FDefPtr)
        if (seg && f.Pos >= seg.addr() && f.Pos < seg.addr() + seg.size()) return false;
    // A field laid over the middle of another field's block has a Pos that is not the block's
    // start, so it does not count as the owner.
    return core::addressSpace().blockOf(f.Pos).start == f.Pos;
}

// Lets go of the field's own storage; a block that other fields, or placedAt, still lie in
// stays until the program ends.
void releaseOwned(core::TPrgData& p, std::int32_t byteLoc, core::TFldSpec& f, core::Addr placedAt = 0) {
    // Field locations are byte offsets into the field list; dividing by the spec size gives the
    // index that releaseFieldBlock takes.
    if (ownsStorage(p, f)) core::releaseFieldBlock(p, byteLoc / p.PrgFldSpecSize, f.Pos, placedAt);
    // Only the caller's copy of the spec is changed, so the caller must write it back with
    // PutFldSpec. Pos is cleared even when the block was not the field's own, so callers set a new
    // Pos and RdyToUse afterwards.
    if (f.Alloc && !f.FileFld) {
        f.Pos = 0;
        f.RdyToUse = false;
    }
    f.Alloc = 0;
}

core::Addr allocateFor(std::size_t bytes, const std::string& name) {
    const core::Addr a = core::addressSpace().allocate(bytes);
    if (!a) throw core::RunError(core::no_memory_avail, name);
    return a;
}

// Returns the byte offset of the declared field that the command names, or a negative number once
// the warning has been given, so callers just return.
std::int32_t declaredOrWarn(core::TPrgData& p) {
    const core::TSpecLinePtr ref = p.GetSLInfo(0);
    const std::int32_t loc = declaredFieldLoc(p, ref.Typ, ref.Loc);
    if (loc < 0) core::DoWarnErr(core::must_be_fld);
    return loc;
}

}  // namespace

// Works on a copy of the spec and writes it back only at the end, so a refusal along the way
// leaves the field exactly as it was. The new place is a file's record buffer, another field's
// storage, or, with neither given, the storage it already has.
void r_redefine() {
    core::TPrgData& p = prg();
    const std::int32_t byteLoc = declaredOrWarn(p);
    if (byteLoc < 0) return;
    core::TFldSpec spec = p.GetFldSpec(byteLoc);
    char typ = spec.Typ;
    if (p.GetSLTyp(sl::redef_type_typ)) {
        const char c = upper(p.GetSLChr(sl::redef_type_typ));
        // A blank or zero letter keeps the present type.
        if (c != 0 && c != ' ') typ = c;
    }
    if (!oneOf(kRedefTypes, typ)) {
        core::DoWarnErr(core::illegal_type);
        return;
    }
    if (p.GetSLTyp(sl::redef_size_typ)) {
        const std::int32_t size = p.GetSLInt(sl::redef_size_typ);
        if (size > 0) spec.Dsize = size;
    }
    // Dec is a single byte, so the value is clamped rather than allowed to wrap: 300 becomes 255,
    // not 44.
    if (p.GetSLTyp(sl::redef_dec_typ)) spec.Dec = static_cast<std::uint8_t>(std::clamp(p.GetSLInt(sl::redef_dec_typ), 0, 255));
    if (typ == 'A' && p.GetSLTyp(sl::redef_up_typ)) spec.UpcaseFlg = upper(p.GetSLChr(sl::redef_up_typ)) == 'Y';
    spec.Typ = typ;
    // Must follow the changes to type and size, since the bounds checks in the branches below
    // compare this new size with the room available.
    const auto need = storageSize(typ, spec.Dsize, spec.ArrayNum);
    auto refuse = [] { core::DoWarnErrDirect(fieldmsg::RedefOutsideBuffer); };
    if (!need) return refuse();

    if (p.GetSLTyp(sl::redef_file_typ)) {
        // The offset counts from 1; 0 or none is the buffer's start.
        const std::int32_t handle = p.GetSLInt(sl::redef_file_typ);
        const std::int32_t ofst = p.GetSLTyp(sl::redef_ofst_typ) ? p.GetSLInt(sl::redef_ofst_typ) : 0;
        // Offset 11 gives at = 10, so a field needing 20 bytes fits only if the buffer holds at
        // least 30.
        const std::int64_t at = ofst > 0 ? std::int64_t{ofst} - 1 : 0;
        const auto buf = fieldCommandSeams().recordBuffer(p, handle);
        if (!buf || at + static_cast<std::int64_t>(*need) > buf->size) return refuse();
        // Comes after the last check that can refuse, and before Pos and FileFld are overwritten,
        // because releaseOwned judges ownership by their old values.
        releaseOwned(p, byteLoc, spec);
        spec.Pos = buf->addr + static_cast<core::Addr>(at);
        spec.FileFld = true;
        spec.FileHndl = static_cast<std::uint16_t>(handle);
        spec.FBuffNum = static_cast<std::uint8_t>(buf->buffNum);
        if (p.GetSLTyp(sl::redef_key_typ)) spec.KeyNum = static_cast<std::uint8_t>(p.GetSLInt(sl::redef_key_typ));
        spec.RdyToUse = true;
    } else if (p.GetSLTyp(sl::redef_loc_typ)) {
        core::TGetFldInfo over;
        p.GetSLFld(sl::redef_loc_typ, over);
        // The field underneath must have real storage at an address; an xBase field's value is not
        // reached that way.
        if (over.typ == 0 || isXbase(over) || over.fileHndl == -1) {
            core::DoWarnErr(core::must_be_fld);
            return;
        }
        // The room runs from the other field's address to the end of the storage holding it, so
        // the new layout may be longer than that field itself.
        if (*need > core::addressSpace().extent(over.loc)) return refuse();
        // Passing the new address keeps the old block alive if the field is being laid over part
        // of its own storage.
        releaseOwned(p, byteLoc, spec, over.loc);
        spec.Pos = over.loc;
        spec.FileFld = false;
        spec.RdyToUse = true;
    } else if (spec.RdyToUse && spec.Pos != 0 && *need > core::addressSpace().extent(spec.Pos)) {
        // With no new place given, the field stays where it is and must still fit there. A field
        // that has no storage yet skips this test and only has its description changed.
        return refuse();
    }
    // The size of one element, not of the whole array.
    spec.Isize = core::GetInternalSize(typ, spec.Dsize);
    p.PutFldSpec(byteLoc, spec);
}

void r_add_fld() {
    core::TPrgData& p = prg();
    // Names are cut to 15 characters and then padded with spaces to exactly 15, the form used for
    // the spec and for the lookup by name. shownName keeps the unpadded form for messages.
    std::string name = p.GetSLString(sl::add_main_typ).substr(0, 15);
    const std::string shownName = name;
    name.resize(15, ' ');
    // Checked before any storage is allocated, so running out of slots leaves nothing to clean up.
    if (p.ExtraFldsAdded >= p.NumExtraFlds()) throw core::RunError(core::no_more_extra_flds);
    const char typ = upper(p.GetSLChr(sl::add_type_typ));
    if (!oneOf(kAddTypes, typ)) return warnNamed(core::unknown_fld_typ, shownName);
    const std::int32_t size = p.GetSLInt(sl::add_size_typ);
    if (size <= 0) return warnNamed(core::size_not_zero, shownName);
    const std::int32_t dec = p.GetSLInt(sl::add_dec_typ);
    // The limit applies only to 'N' and 'O'; for other types the given decimals are ignored and 0
    // is stored.
    if ((typ == 'N' || typ == 'O') && dec > 10) return warnNamed(core::dec_max_10, shownName);
    const std::int32_t elements = std::max(p.GetSLInt(sl::add_array_typ), 0);
    const auto need = storageSize(typ, size, elements);
    if (!need) throw core::RunError(core::no_memory_avail, shownName);

    core::TFldSpec spec{};
    std::memcpy(spec.Name, name.data(), sizeof spec.Name);
    spec.Typ = typ;
    spec.Dec = (typ == 'N' || typ == 'O') ? static_cast<std::uint8_t>(std::max(dec, 0)) : 0;
    spec.Dsize = size;
    spec.ArrayNum = elements;
    spec.UpcaseFlg = typ == 'A' && upper(p.GetSLChr(sl::add_up_typ)) == 'Y';
    spec.Isize = core::GetInternalSize(typ, size);
    spec.RdyToUse = true;
    // Stays 0 for a field in a record buffer, so the clean-up after AddNewFld never releases a
    // buffer that belongs to a file.
    core::Addr owned = 0;
    if (p.GetSLTyp(sl::add_file_typ)) {
        // The offset counts from 0.
        const std::int32_t handle = p.GetSLInt(sl::add_file_typ);
        const std::int64_t at = p.GetSLInt(sl::add_ofst_typ);
        const auto buf = fieldCommandSeams().recordBuffer(p, handle);
        // A missing buffer, a negative offset or a field running past the buffer's end is refused.
        // An offset of 10 with 20 bytes needed takes a buffer of at least 30.
        if (!buf || at < 0 || at + static_cast<std::int64_t>(*need) > buf->size) {
            core::DoWarnErrDirect(fieldmsg::AddOutsideBuffer);
            return;
        }
        spec.Pos = buf->addr + static_cast<core::Addr>(at);
        spec.FileFld = true;
        spec.FBuffNum = static_cast<std::uint8_t>(buf->buffNum + 10);
        spec.FileHndl = static_cast<std::uint16_t>(handle);
        spec.KeyNum = static_cast<std::uint8_t>(p.GetSLInt(sl::add_key_typ));
        // Buffer numbers count from 1 while the list is indexed from 0.
        const auto& entry = p.FileBufferList[static_cast<std::size_t>(buf->buffNum - 1)];
        core::setBufferName(spec, std::string_view(entry.Name, sizeof entry.Name));
    } else {
        owned = allocateFor(*need, shownName);
        spec.Pos = owned;
        spec.Alloc = 1;
    }

    // Has to be asked before AddNewFld: afterwards the name would be found whether the field is
    // new or was there already.
    const bool existed = p.FindFldByName(name) >= 0;
    const std::int32_t before = p.ExtraFldsAdded;
    const std::int32_t index = p.AddNewFld(spec);
    const bool added = p.ExtraFldsAdded > before;
    // True when the listed field really points at the place chosen above. The index is tested
    // before it is used, as AddNewFld may return one outside the list.
    const bool usesOurs =
        index >= 0 && index < static_cast<std::int32_t>(p.FieldList().size()) &&
        (added || existed) && p.FieldList()[static_cast<std::size_t>(index)].Pos == spec.Pos;
    // If an existing field of that name kept its own storage, or nothing was added, no field
    // refers to the new block and it is given back here.
    if (owned && !usesOurs) core::addressSpace().release(owned);
    if (!added && !existed) {
        // The slot list could not take the field; say so unless the list already stopped
        // the program with its own message.
        if (!p.QuitPrg) core::DoWarnErrDirect(std::string(fieldmsg::AddNotAdded) + shownName);
        return;
    }
    if (owned && usesOurs) p.FldsAllocated = true;

    if (p.GetSLTyp(sl::add_fptr_typ)) {
        core::TGetFldInfo fp;
        p.GetSLFld(sl::add_fptr_typ, fp);
        // The field has already been added at this point, so a wrong pointer type only warns and
        // the new field remains.
        if (fp.typ != 'F') {
            core::DoWarnErr(core::must_be_fptr);
            return;
        }
        // A field pointer takes 5 bytes: the letter 'F', then the field's byte offset in the list,
        // lowest byte first. An offset of 1000 (0x3E8) is stored as E8 03 00 00.
        auto b = storage(fp, 5);
        b[0] = 'F';
        const auto loc = static_cast<std::uint32_t>(index * p.PrgFldSpecSize);
        for (int i = 0; i < 4; ++i) b[1 + i] = static_cast<std::uint8_t>(loc >> (8 * i));
    }
}

// Gives a declared field new storage, with any type, size, decimals or array count on the line
// replacing the declared ones. Those values are checked in local variables first, so a refused one
// leaves the old storage in place.
void r_alloc_fld() {
    core::TPrgData& p = prg();
    const std::int32_t byteLoc = declaredOrWarn(p);
    if (byteLoc < 0) return;
    core::TFldSpec spec = p.GetFldSpec(byteLoc);
    const std::string name = fieldName(spec);
    char typ = spec.Typ;
    if (p.GetSLTyp(sl::alloc_type_typ)) typ = upper(p.GetSLChr(sl::alloc_type_typ));
    if (!oneOf(kAddTypes, typ)) return warnNamed(core::unknown_fld_typ, name);
    std::int32_t dsize = spec.Dsize;
    // A size of 0 or less keeps the declared one.
    if (p.GetSLInt(sl::alloc_size_typ) > 0) dsize = p.GetSLInt(sl::alloc_size_typ);
    // Decimals carry over only while the type is 'N' or 'O'; changing to another type resets them
    // to 0.
    std::uint8_t dec = (typ == 'N' || typ == 'O') ? spec.Dec : 0;
    if ((typ == 'N' || typ == 'O') && p.GetSLTyp(sl::alloc_dec_typ)) {
        const std::int32_t d = p.GetSLInt(sl::alloc_dec_typ);
        if (d > 10) return warnNamed(core::dec_max_10, name);
        dec = static_cast<std::uint8_t>(std::max(d, 0));
    }
    std::int32_t elements = spec.ArrayNum;
    if (p.GetSLTyp(sl::alloc_array_typ)) elements = std::max(p.GetSLInt(sl::alloc_array_typ), 0);
    const auto need = storageSize(typ, dsize, elements);
    if (!need) throw core::RunError(core::no_memory_avail, name);

    // Must run before Pos is replaced, since it finds the old block through Pos; the old contents
    // are not carried over to the new block.
    releaseOwned(p, byteLoc, spec);
    spec.Typ = typ;
    spec.Dsize = dsize;
    spec.Dec = dec;
    spec.ArrayNum = elements;
    if (typ == 'A' && p.GetSLTyp(sl::alloc_up_typ)) spec.UpcaseFlg = upper(p.GetSLChr(sl::alloc_up_typ)) == 'Y';
    spec.Isize = core::GetInternalSize(typ, dsize);
    spec.Pos = allocateFor(*need, name);
    spec.Alloc = 1;
    spec.FileFld = false;
    spec.FileHndl = 0;
    spec.RdyToUse = true;
    p.FldsAllocated = true;
    p.PutFldSpec(byteLoc, spec);
}

// Acts only on a field that owns its block; one in a program segment, in a record buffer or laid
// over another field is left unchanged without a warning.
void r_dealloc_fld() {
    core::TPrgData& p = prg();
    const std::int32_t byteLoc = declaredOrWarn(p);
    if (byteLoc < 0) return;
    core::TFldSpec spec = p.GetFldSpec(byteLoc);
    if (!ownsStorage(p, spec)) return;
    core::releaseFieldBlock(p, byteLoc / p.PrgFldSpecSize, spec.Pos);
    // The entry stays in the list with a blank type and no storage. Its name is kept, as is
    // MemoFldArrayNum, and r_alloc_fld can give it storage again if the line supplies a valid
    // type, because the blank one is refused.
    core::TFldSpec empty{};
    std::memcpy(empty.Name, spec.Name, sizeof spec.Name);
    empty.Typ = ' ';
    empty.MemoFldArrayNum = spec.MemoFldArrayNum;
    p.PutFldSpec(byteLoc, empty);
}

// Arrays need no separate handling, because all elements lie in the one block that is released.
void r_rmv_array() { r_dealloc_fld(); }

}  // namespace qv::lang
