/*
 * These handlers inspect and change the running program's field specs. A field is named by a byte
 * location, its index in the field list times PrgFldSpecSize, and the handlers that look up names
 * divide that back into an index. Temporaries come first in the list, so program-visible field
 * numbers start after them. The allocating handlers work on a copy of a TFldSpec, which takes
 * effect only through PutFldSpec, and use ownsStorage to decide whether the old block may be
 * released. Pointers to storage travel as 14 bytes laid out by pointerTo, which rf_null reads
 * back.
 */
#include "language/functions/fields/field_functions.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/traps/enter_file.h"
#include "language/expr/expr_code.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::lang {

namespace {

using core::TGetFldInfo;

ValueMode mode() { return valueMode(framePrg()); }

// Bytes 0-3 hold the location, 4 the type, 5 the decimals, 6-9 isize and 10-13 dsize. The numbers
// are written low byte first whatever the machine: location 0x00012345 becomes 45 23 01 00.
// rf_null depends on the type sitting at byte 4.
std::array<std::uint8_t, 14> pointerTo(core::Addr loc, char typ, std::uint8_t dec, std::int32_t isize, std::int32_t dsize) {
    std::array<std::uint8_t, 14> p{};
    for (int i = 0; i < 4; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(loc >> (8 * i));
    p[4] = static_cast<std::uint8_t>(typ);
    p[5] = dec;
    for (int i = 0; i < 4; ++i) {
        p[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(isize) >> (8 * i));
        p[static_cast<std::size_t>(10 + i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(dsize) >> (8 * i));
    }
    return p;
}

// The stored bytes of a resolved operand (none for an xBase field).
std::span<const std::uint8_t> stored(const TGetFldInfo& info, std::size_t n) {
    if (info.loc == 0 || info.typ == 'C') return {};
    // The span is cut at the extent of the storage and may be shorter than n, so callers check its
    // size before using the bytes.
    return core::addressSpace().bytes(info.loc, std::min(n, core::addressSpace().extent(info.loc)));
}

// Fields compiled into the program, without the temporaries and the spare slots.
std::int32_t compiledFields(const core::TPrgData& p) { return p.NumFlds() - p.NumTempFlds() - p.NumExtraFlds(); }

// A field owns its storage only when it was allocated at run time and the block is its own.
bool ownsStorage(core::TPrgData& p, const core::TFldSpec& f) {
    if (!f.Alloc || f.FileFld || f.Pos == 0) return false;
    // Storage inside one of the program's FDefPtr segments is shared with other fields; releasing
    // it for one field would pull it from under the rest.
    for (const auto& seg : p.FDefPtr)
        if (seg && f.Pos >= seg.addr() && f.Pos < seg.addr() + seg.size()) return false;
    // A position in the middle of a block is not the field's own either: only the block's start
    // counts.
    return core::addressSpace().blockOf(f.Pos).start == f.Pos;
}

// Resolves an operand that may name either a field or a memory area. A run error is turned into a
// warning and nullopt, so the program goes on; the caller still has to store its own result.
std::optional<TGetFldInfo> memOrFld(const TFuncOps& fo, std::size_t fldK, std::size_t memK) {
    TGetFldInfo info;
    try {
        framePrg().GetMemOrFld(fo.Typ(fldK), fo.Loc(fldK), info, fo.Loc(memK), fo.Typ(memK));
    } catch (const core::RunError&) {
        core::DoWarnErr(core::field_not_found);
        return std::nullopt;
    }
    return info;
}

void rf_size_of(TFuncOps& fo) {
    const auto info = memOrFld(fo, 1, 3);
    if (!info) return SaveRec(0, fo.RecvFld);
    const char how = opLetter(fo, 2);
    // Without A or D the answer is isize. A gives the length without trailing blanks, so a 5-byte
    // field holding "AB" gives 2, and gives 0 for an operand that is not alpha; D gives dsize.
    std::int32_t n = info->isize;
    if (how == 'A') {
        n = 0;
        if (core::isAlphaOperand(*info)) {
            std::string s = GetStrValueNoTrim(*info, mode());
            while (!s.empty() && s.back() == ' ') s.pop_back();
            n = static_cast<std::int32_t>(s.size());
        }
    } else if (how == 'D') {
        n = info->dsize;
    }
    SaveRec(n, fo.RecvFld);
}

void fld_type(TFuncOps& fo) {
    const TGetFldInfo info = opFld(fo, 1);
    // V is reported as A, so programs see a single alpha type.
    const char t = info.typ == 'V' ? 'A' : info.typ;
    SaveAlpha(std::string_view(&t, 1), 1, fo.RecvFld);
}

void rf_find_fld(TFuncOps& fo) {
    core::TPrgData& p = framePrg();
    const char how = opLetter(fo, 2);
    const TGetFldInfo what = opFld(fo, 1);
    // An alpha operand is a field name and skips the numeric reading, so a name made of digits is
    // still looked up as a name. A numeric operand of zero or less also ends up in the name
    // search, as text.
    const std::int32_t n = core::isAlphaOperand(what) ? 0 : opInt(fo, 1);
    std::int32_t index = -1;
    if (n > 0) {
        // Numbers count from 1 after the temporaries: with 10 temporaries, field 3 is index 12.
        // Fields added at run time are accepted too, but not spare slots still unused.
        if (n <= compiledFields(p) + p.ExtraFldsAdded) index = p.NumTempFlds() + n - 1;
    } else {
        std::string name = opTextNoTrim(fo, 1);
        // Names in the list are compared as exactly 15 bytes, so the wanted name is blank-filled
        // or cut to 15 and upper-cased first. The search starts past the temporaries, and the
        // first match wins.
        name.resize(15, ' ');
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto& list = p.FieldList();
        for (std::size_t i = static_cast<std::size_t>(p.NumTempFlds()); i < list.size(); ++i)
            if (std::memcmp(list[i].Name, name.data(), 15) == 0) {
                index = static_cast<std::int32_t>(i);
                break;
            }
    }
    if (index < 0 || index >= static_cast<std::int32_t>(p.FieldList().size())) {
        // L only asks whether the field exists, so a miss is answered with false and no warning.
        if (how != 'L') core::DoWarnErr(core::find_fld_not_fnd);
        return SaveLogical(false, fo.RecvFld);
    }
    // The list index becomes the byte location by which the rest of the program names a field;
    // rf_fld_name reverses this step.
    const std::int32_t byteLoc = index * p.PrgFldSpecSize;
    if (how == 'F') return SaveFPtr(OperandRef{'F', byteLoc}, fo.RecvFld);
    if (how == 'P') {
        const core::TFldSpec& f = p.FieldList()[static_cast<std::size_t>(index)];
        return SavePPtr(pointerTo(f.Pos, f.Typ, f.Dec, f.Isize, f.Dsize), fo.RecvFld);
    }
    SaveLogical(true, fo.RecvFld);
}

// A negative arrayNum is reported as 0, the same as a field that is no array.
void rf_fld_array(TFuncOps& fo) { SaveRec(std::max(opFld(fo, 1).arrayNum, 0), fo.RecvFld); }

void rf_alloc_array(TFuncOps& fo) {
    core::TPrgData& p = framePrg();
    const TGetFldInfo info = opFld(fo, 1);
    const std::int32_t elements = std::max(opInt(fo, 2), 1);
    if (info.typ == 0 || info.FldSpecLoc <= 0 || info.fileHndl == -1) {
        core::DoWarnErr(core::must_be_fld);
        return SaveInt(0, fo.RecvFld);
    }
    core::TFldSpec f = p.GetFldSpec(info.FldSpecLoc);
    // The old block goes before the new one is requested. The failure branch below must therefore
    // clear Pos and write the spec back, or the field would keep pointing at released storage.
    if (ownsStorage(p, f)) core::addressSpace().release(f.Pos);
    // The product is formed in 64 bits so that it cannot wrap: 100000 elements of 50000 bytes make
    // 5000000000, which exceeds the limit and is treated as out of memory. An isize of 0 counts as
    // 1 byte.
    const std::uint64_t bytes = static_cast<std::uint64_t>(elements) * static_cast<std::uint64_t>(std::max<std::int32_t>(std::int32_t{f.Isize}, 1));
    const core::Addr a = bytes <= 0x7FFFFFFF ? core::addressSpace().allocate(static_cast<std::size_t>(bytes)) : 0;
    if (!a) {
        core::DoWarnErr(core::no_memory_avail);
        f.Alloc = 0;
        f.RdyToUse = false;
        f.Pos = 0;
        p.PutFldSpec(info.FldSpecLoc, f);
        return SaveInt(0, fo.RecvFld);
    }
    f.Pos = a;
    // A single element is an ordinary field, which is marked by ArrayNum 0 rather than 1.
    f.ArrayNum = elements == 1 ? 0 : elements;
    f.RdyToUse = true;
    f.Alloc = 1;
    f.FileFld = false;
    p.FldsAllocated = true;
    p.PutFldSpec(info.FldSpecLoc, f);
    SaveInt(static_cast<std::uint16_t>(elements), fo.RecvFld);
}

// Stores 14 zero bytes. Their type byte is 0, which is what rf_null recognises as a null pointer.
void rf_rtp(TFuncOps& fo) { SavePPtr({}, fo.RecvFld); }

void rf_alloc_fld(TFuncOps& fo) {
    core::TPrgData& p = framePrg();
    if (fo.Typ(1) != 'F') {
        core::DoWarnErr(core::must_be_fld);
        return SaveRec(0, fo.RecvFld);
    }
    const std::int32_t loc = fo.Loc(1);
    core::TFldSpec f = p.GetFldSpec(loc);
    if (f.Typ != 'A') {
        core::DoWarnErr(core::must_be_alpha);
        return SaveRec(0, fo.RecvFld);
    }
    // The size is read before the old block is released, since its operand could refer to this
    // very field.
    const std::int32_t size = opInt(fo, 2);
    // Earlier run-time storage is dropped and the cleared spec written back before the size is
    // looked at. A size of zero or less thus serves to free the field, and a failed allocation
    // leaves it empty instead of pointing at the old block.
    if (f.Alloc) {
        if (ownsStorage(p, f)) core::addressSpace().release(f.Pos);
        f.Dsize = f.Isize = 0;
        f.Pos = 0;
        f.Alloc = 0;
        f.RdyToUse = false;
        p.PutFldSpec(loc, f);
    }
    if (size <= 0) return SaveRec(0, fo.RecvFld);
    const core::Addr a = core::addressSpace().allocate(static_cast<std::size_t>(size));
    if (!a) {
        core::DoWarnErr(core::no_memory_avail);
        return SaveRec(0, fo.RecvFld);
    }
    // The new bytes are filled with blanks, so the field starts out as an empty alpha value.
    std::memset(core::addressSpace().bytes(a, static_cast<std::size_t>(size)).data(), ' ', static_cast<std::size_t>(size));
    f.Pos = a;
    f.Dsize = f.Isize = size;
    f.Alloc = 1;
    f.ArrayNum = 0;
    f.RdyToUse = true;
    f.FileFld = false;
    p.FldsAllocated = true;
    p.PutFldSpec(loc, f);
    SaveRec(size, fo.RecvFld);
}

void rf_aev(TFuncOps& fo) {
    TGetFldInfo array = opFld(fo, 1);
    const std::int32_t n = std::max(opInt(fo, 2), 1);
    // The element of the field itself, whatever element the operand named.
    if (array.elemNum > 0) {
        // Steps back from the named element to the first: element 3 with isize 10 moves loc back
        // 20 bytes. Otherwise GetArrayLoc2 would count from the wrong start.
        array.loc -= static_cast<core::Addr>((array.elemNum - 1) * array.isize);
        array.elemNum = 0;
    }
    // Element 1 is accepted even for a field that is no array; the field itself is then the value.
    if (n > 1 && n > array.arrayNum) {
        core::DoWarnErr(core::illegal_array_ele_num);
        return SaveNull(fo.RecvFld);
    }
    const auto elem = array.arrayNum > 0 ? GetArrayLoc2(n, array) : std::optional<TGetFldInfo>(array);
    if (!elem) return SaveNull(fo.RecvFld);
    TGetFldInfo value = *elem;
    // With arrayNum 0 the element is saved as a single value rather than as an array.
    value.arrayNum = 0;
    SaveOperandValue(value, fo.RecvFld);
}

void rf_numflds(TFuncOps& fo) {
    core::TPrgData& p = framePrg();
    std::int32_t n = compiledFields(p);
    // M leaves out the fields added at run time and counts only the compiled ones.
    if (opLetter(fo, 1) != 'M') n += p.ExtraFldsAdded;
    SaveInt(static_cast<std::uint16_t>(n), fo.RecvFld);
}

void rf_fld_name(TFuncOps& fo) {
    core::TPrgData& p = framePrg();
    const TGetFldInfo info = opFld(fo, 1);
    std::string name(15, '\0');
    if (info.typ == 'F') {
        const auto b = stored(info, 5);
        // A field pointer holds F in byte 0 and the field's location in bytes 1-4, low byte first.
        // Anything else leaves the result at 15 NULs.
        if (b.size() == 5 && b[0] == 'F') {
            std::int32_t loc = 0;
            for (int i = 0; i < 4; ++i) loc |= static_cast<std::int32_t>(b[static_cast<std::size_t>(1 + i)]) << (8 * i);
            const std::int32_t index = p.PrgFldSpecSize > 0 ? loc / p.PrgFldSpecSize : -1;
            // Only a location on an exact spec boundary names a field: with a spec size of 100,
            // 300 is index 3 while 350 is refused.
            if (loc >= 0 && index * p.PrgFldSpecSize == loc && index < static_cast<std::int32_t>(p.FieldList().size()))
                name.assign(p.FieldList()[static_cast<std::size_t>(index)].Name, 15);
        }
    }
    SaveAlpha(name, 15, fo.RecvFld);
}

// Blanks while no ENTER is entering a field of the program.
void rf_VARREAD(TFuncOps& fo) {
    core::TPrgData& p = framePrg();
    std::string name(15, ' ');
    const std::int32_t loc = core::enterFileState(p).CurrentEnterFldPtr;
    // A spec size of zero or a negative location yields -1, which avoids a division by zero and
    // leaves the name blank.
    const std::int32_t index = p.PrgFldSpecSize > 0 && loc >= 0 ? loc / p.PrgFldSpecSize : -1;
    if (index >= 0 && index * p.PrgFldSpecSize == loc && index < static_cast<std::int32_t>(p.FieldList().size()))
        name.assign(p.FieldList()[static_cast<std::size_t>(index)].Name, 15);
    SaveAlpha(name, 15, fo.RecvFld);
}

// A field pointer is null when its first byte is 0, a storage pointer when its type byte, at
// offset 4, is 0. Bytes that cannot be read count as null too, while an operand of any other type
// is never null.
void rf_null(TFuncOps& fo) {
    const TGetFldInfo info = opFld(fo, 1);
    bool isNull = false;
    if (info.typ == 'F') {
        const auto b = stored(info, 5);
        isNull = b.empty() || b[0] == 0;
    } else if (info.typ == 'P') {
        const auto b = stored(info, 14);
        isNull = b.size() < 5 || b[4] == 0;
    }
    SaveLogical(isNull, fo.RecvFld);
}

// Compares within each element: a value longer than an element is compared over the
// element's bytes only, so the search never reads past the array.
void rf_aloc(TFuncOps& fo) {
    const TGetFldInfo value = opFld(fo, 1);
    TGetFldInfo array = opFld(fo, 2);
    if (value.typ == 'C' || array.typ == 'C') {
        core::DoRunErrDirect("You may not use a CodeBase field in this function");
        return SaveRec(0, fo.RecvFld);
    }
    // V and A count as the same type, so either kind of alpha value can be sought in either kind
    // of array.
    const char vt = value.typ == 'V' ? 'A' : value.typ, at = array.typ == 'V' ? 'A' : array.typ;
    if (vt != at) {
        core::DoWarnErr(core::srch_types_not_same);
        return SaveRec(0, fo.RecvFld);
    }
    if (array.arrayNum <= 0) {
        core::DoWarnErr(core::not_array_fld);
        return SaveRec(0, fo.RecvFld);
    }
    // As in rf_aev, go back to the first element, so that the number returned counts from the
    // start of the array.
    if (array.elemNum > 0) {
        array.loc -= static_cast<core::Addr>((array.elemNum - 1) * array.isize);
        array.elemNum = 0;
    }
    // Only the shorter of the two sizes is compared: a 2-byte value "AB" matches a 5-byte element
    // "ABCDE".
    const std::size_t n = static_cast<std::size_t>(std::min(value.isize, array.isize));
    const auto v = stored(value, n);
    // The search starts at the element in operand 3, or at 1 when that is missing or below 1.
    // Passing the last hit plus one finds the next match; 0 means there is none.
    const std::int32_t start = std::max(opInt(fo, 3), 1);
    for (std::int32_t e = start; e <= array.arrayNum; ++e) {
        const auto elem = GetArrayLoc2(e, array);
        if (!elem) break;
        const auto b = stored(*elem, n);
        if (b.size() == n && v.size() == n && std::equal(b.begin(), b.end(), v.begin())) return SaveRec(e, fo.RecvFld);
    }
    SaveRec(0, fo.RecvFld);
}

void rf_fld_fnum(TFuncOps& fo) {
    TGetFldInfo info;
    // The location is always resolved as type M, whatever type the operand carries; a negative
    // file handle is then reported as 0.
    framePrg().GetFld('M', fo.Loc(1), info);
    SaveInt(static_cast<std::uint16_t>(std::max(info.fileHndl, 0)), fo.RecvFld);
}

void rf_offset3(TFuncOps& fo) {
    const auto info = memOrFld(fo, 1, 2);
    // When nothing was resolved, the all-zero pointer is stored, which rf_null reports as null.
    if (!info || info->typ == 0) return SavePPtr({}, fo.RecvFld);
    SavePPtr(pointerTo(info->loc, info->typ, info->dec, info->isize, info->dsize), fo.RecvFld);
}

}  // namespace

void registerFieldFunctions(core::Dispatch& tables) {
    tables.registerFunction(21, rf_size_of);
    tables.registerFunction(22, fld_type);
    tables.registerFunction(30, rf_find_fld);
    tables.registerFunction(31, rf_fld_array);
    tables.registerFunction(66, rf_alloc_array);
    tables.registerFunction(91, rf_rtp);
    tables.registerFunction(92, rf_alloc_fld);
    tables.registerFunction(95, rf_aev);
    tables.registerFunction(119, rf_numflds);
    tables.registerFunction(120, rf_fld_name);
    tables.registerFunction(129, rf_VARREAD);
    tables.registerFunction(130, rf_null);
    tables.registerFunction(139, rf_aloc);
    tables.registerFunction(144, rf_fld_fnum);
    tables.registerFunction(168, rf_offset3);
}

}  // namespace qv::lang
