// Resolving an operand reference {kind, location} to the storage it designates.

#include "core/program/prg_data.h"

#include "core/errors/message_numbers.h"
#include "core/program/operand_services.h"
#include "core/runfile/run_file_codec.h"
#include "core/shared/field_sizes.h"

#include <limits>

namespace qv::core {

namespace {

// Macro fields, computed fields and expressions can name each other; a chain this deep is a
// loop, not a program.
constexpr int MaxNesting = 64;
// Each thread counts its own chain.
thread_local int nesting = 0;

// Counts one level for as long as it lives. The 64th nested guard still passes and the 65th
// throws.
struct NestingGuard {
    NestingGuard() {
        if (++nesting > MaxNesting) {
            // The destructor does not run for an object whose constructor throws, so the count is
            // taken back here.
            --nesting;
            throw RunError::direct("Operands refer to each other too deeply");
        }
    }
    ~NestingGuard() { --nesting; }
};

[[noreturn]] void badConstant(std::int32_t loc) {
    throw RunError::direct("Constant operand at " + std::to_string(loc) + " is outside the constant buffer");
}

}  // namespace

// Checks the whole range, not just its start, before giving out the pointer. Some callers drop the
// result and want only the check.
const std::uint8_t* TPrgData::constPtr(std::int32_t offset, std::size_t size) const {
    if (offset < 0 || static_cast<std::uint64_t>(offset) + size > ConstRTBuffer.size()) badConstant(offset);
    return addressSpace().at(ConstRTBuffer.addr() + static_cast<Addr>(offset));
}

// Hands out eight-byte cells in turn: with three cells the offsets are 0, 8, 16 and then 0 again.
// An address is therefore good only until as many further literals have been resolved as there are
// cells.
Addr TPrgData::nextLiteralCell() {
    const std::uint32_t cells = static_cast<std::uint32_t>(literalCells_.size() / 8);
    if (cells == 0) throw RunError::direct("The program has no literal storage");
    if (nextLiteral_ >= cells) nextLiteral_ = 0;   // round the ring, no division
    return literalCells_.addr() + nextLiteral_++ * 8;
}

void TPrgData::badFieldLocation(std::int32_t byteLoc) {
    throw RunError::direct("Field location " + std::to_string(byteLoc) + " names no field");
}

// Turns a reference into a description of the storage behind it, calling itself for macros,
// elements and computed fields. An unknown kind, or an empty constant, leaves `info` with type 0,
// which the value readers below treat as no operand.
void TPrgData::GetFld(char kind, std::int32_t loc, TGetFldInfo& info) {
    // The common case first: a field fills every member itself and guards its own nesting.
    if (kind == 'F') {
        resolveField(loc, info, true);
        return;
    }
    if (kind == 'X') {
        // Decoded or not: an expression may call a user function that resolves this one again.
        NestingGuard guard;
        std::int32_t decoded;
        // When this succeeds, `info` is already complete and neither the line nor a result field
        // needs handling.
        if (expressionEvaluator().CalcExprDecoded(*this, loc, decoded, info)) {
            LastFldLoc = decoded;
            return;
        }
        // The result field fills every member.
        SpecLineScope keep(*this);
        // Evaluation may fetch other commands' lines. The scope brings back this command's line
        // and position, so its remaining operands can still be read.
        bool described = false;
        const std::int32_t result = expressionEvaluator().CalcExprDescribed(*this, loc, info, described);
        keep.restore();
        if (described) LastFldLoc = result;
        else resolveField(result, info, true);
        return;
    }
    // The kinds below set only some members, so leftovers from an earlier operand must go first.
    info = TGetFldInfo{};
    switch (kind) {
    case 'C': {
        if (loc < 0) return;   // an empty operand
        const char t = static_cast<char>(*constPtr(loc, 1));
        info.typ = t;
        switch (t) {
        case 'B': case 'L': info.dsize = 3; info.isize = 1; break;
        case 'I': info.dsize = 5; info.isize = 2; break;
        case 'R': info.dsize = 10; info.isize = 4; break;
        default: {
            const std::uint8_t* h = constPtr(loc, 4);
            info.dec = h[1];
            info.dsize = loadU16(h + 2);
            info.isize = GetInternalSize(t, info.dsize);
            // Called for its range check alone: the value has to lie in the constant buffer as
            // well as the header.
            constPtr(loc + 4, static_cast<std::size_t>(info.isize));
            info.loc = constAddr(loc + 4);
            return;
        }
        }
        constPtr(loc + 1, static_cast<std::size_t>(info.isize));
        info.loc = constAddr(loc + 1);
        return;
    }
    case 'M': {
        NestingGuard guard;
        resolveField(loc, info, true);
        // The flag is set while resolveElement fetches an array base; a macro of type 'F' then
        // stays the pointer field itself.
        resolveMacro(info, DuringGetArray);
        return;
    }
    case 'N': {
        // The number is the location itself. Old programs use only its low 16 bits, without a
        // sign: 65541 is read as 5.
        info.CBFldStart = FOldRunPrgStyle ? static_cast<std::int32_t>(static_cast<std::uint16_t>(loc)) : loc;
        info.typ = 'R';
        // The value lives in a cell of its own: the description may be copied freely.
        info.loc = nextLiteralCell();
        storeI32(addressSpace().at(info.loc), info.CBFldStart);
        info.dsize = 10;
        info.isize = 4;
        info.MemoFldArrayNum = -1;
        return;
    }
    case 'Y': case 'q': case 'y': {
        NestingGuard guard;
        resolveElement(kind, loc, info);
        return;
    }
    case 's': {
        const std::uint8_t* c = constPtr(loc, 1);
        // The constant is a single character, given both as the picture type and as a one-byte
        // alpha value.
        info.PictTyp = static_cast<char>(*c);
        info.typ = 'A';
        info.loc = constAddr(loc);
        info.dsize = info.isize = 1;
        return;
    }
    default:
        return;
    }
}

// Describes a declared field and, if asked, brings its computed value up to date first. Callers
// that are about to overwrite the field pass false for `applyValueExp`.
void TPrgData::resolveField(std::int32_t loc, TGetFldInfo& info, bool applyValueExp) {
    const std::int32_t idx = fieldIndex(loc);
    LastFldLoc = loc;
    // Read in place: the field spec is packed and a whole copy costs more than the fields we need.
    const TFldSpec& f = FFieldList[static_cast<std::size_t>(idx)];
    if (!f.RdyToUse) throw RunError(unallocated_fld, std::string(f.Name, 15));
    DescribeFldSpec(f, loc, info);
    // For an xBase field the real type moves to CBFldType and 'C' takes its place, so code testing
    // `typ` alone will not see an alpha field here; isAlphaOperand checks both.
    if (f.DBFField) {
        info.CBFldType = info.typ;
        info.typ = 'C';
        info.loc = f.DBFFldPtr;
        info.CBFilePtr = f.DBFFilePtr;
        info.CBFldStart = f.DBFFldStart;
    }
    const char valueExpTyp = f.ValueExpTyp;
    if (applyValueExp && valueExpTyp != 0) {
        // Evaluating may change the field list: nothing of f is used past this point.
        const std::int32_t valueExpLoc = f.ValueExpLoc;
        // The guard stops a field whose expression leads back to itself.
        NestingGuard guard;
        TGetFldInfo source;
        GetFld(valueExpTyp, valueExpLoc, source);
        // The result is stored in the field itself, so the caller reads an ordinary value through
        // `info`.
        valueReader().SaveFldValue(*this, info, source);
    }
}

// info holds a macro field; replace it by what the macro designates.
void TPrgData::resolveMacro(TGetFldInfo& info, bool duringArray) {
    // An alpha macro holds text to be parsed, a 'P' one a full description of some storage, an 'F'
    // one a reference to another operand.
    NestingGuard guard;
    switch (info.typ) {
    case 'A': {
        const std::string text = valueReader().GetStrValue(*this, info);
        const auto ref = expressionEvaluator().RTParseExpr(*this, text);
        // Text that does not parse gives an empty operand, not an error.
        if (!ref || ref->Typ == 0) {
            info = TGetFldInfo{};
            return;
        }
        GetFld(ref->Typ, ref->Loc, info);
        return;
    }
    case 'P': {
        const auto b = addressSpace().bytes(info.loc, sizeof(TPPtr));
        const TPPtr p = decodePPtr(b.data());
        info.loc = p.Loc;
        info.typ = p.Typ;
        info.dec = p.Dec;
        info.isize = p.Isize;
        info.dsize = p.Dsize;
        // A pointer does not tell how many elements lie behind it.
        info.arrayNum = -1;
        return;
    }
    case 'F': {
        if (duringArray) return;   // the pointer field itself is the array base
        const auto b = addressSpace().bytes(info.loc, sizeof(TSpecLinePtr));
        const TSpecLinePtr r = decodeSpecLinePtr(b.data());
        GetFld(r.Typ, r.Loc, info);
        return;
    }
    default:
        info = TGetFldInfo{};
        throw RunError(must_be_f_p_type);
    }
}

void TPrgData::GetMacroFld(std::int32_t loc, TGetFldInfo& info) {
    resolveField(loc, info, true);
    GetMacroFld1(info);
}

// Differs from resolveMacro in two ways: alpha text is refused, and a pointer gets the largest
// possible element count.
void TPrgData::GetMacroFld1(TGetFldInfo& info) {
    switch (info.typ) {
    case 'F': {
        const auto b = addressSpace().bytes(info.loc, sizeof(TSpecLinePtr));
        const TSpecLinePtr r = decodeSpecLinePtr(b.data());
        GetFld(r.Typ, r.Loc, info);
        return;
    }
    case 'P': {
        const auto b = addressSpace().bytes(info.loc, sizeof(TPPtr));
        const TPPtr p = decodePPtr(b.data());
        info.loc = p.Loc;
        info.typ = p.Typ;
        info.dec = p.Dec;
        info.isize = p.Isize;
        info.dsize = p.Dsize;
        // With this count a test of the kind "count less than element" never refuses an element.
        info.arrayNum = std::numeric_limits<std::int32_t>::max();
        return;
    }
    default:
        // The address is cleared before the error is raised, so `info` no longer points at the
        // field that was refused.
        info.loc = 0;
        throw RunError(must_be_f_p_type);
    }
}

// The constant at `loc` holds two five-byte references, the array and the element number. For
// element 3 of a field with 8-byte elements the index is 2 and the value lies 16 bytes after the
// start.
void TPrgData::resolveElement(char kind, std::int32_t loc, TGetFldInfo& info) {
    const std::uint8_t* refs = constPtr(loc, 10);
    const TSpecLinePtr base = decodeSpecLinePtr(refs);
    const TSpecLinePtr elem = decodeSpecLinePtr(refs + 5);
    const std::int32_t n = GetInt(elem.Typ, elem.Loc);
    // Zero or a negative number addresses the first element, although elemNum keeps the number as
    // given.
    const std::int64_t index = n > 0 ? n - 1 : 0;

    auto checkElement = [&](const TGetFldInfo& i) {
        // Worked out in 64 bits, so an address past the 32-bit range is refused and does not wrap
        // round to a valid one.
        const std::int64_t at = std::int64_t{i.loc} + std::int64_t{i.isize} * index;
        if (i.isize < 0 || at > 0xffffffffLL || !addressSpace().valid(static_cast<Addr>(at), static_cast<std::size_t>(i.isize)))
            throw RunError(illegal_array_ele_num);
        return static_cast<Addr>(at);
    };

    // Here the macro is followed first and the element is taken from what it designates; for 'y'
    // the element is picked first and then followed as a macro.
    if (kind == 'q') {
        resolveField(base.Loc, info, true);
        resolveMacro(info, false);
        if (info.typ == 0) return;
        if (info.arrayNum != -1 && info.arrayNum < n) throw RunError(illegal_array_ele_num);
        info.elemNum = n;
        // The true count is unknown, so it is taken to reach at least the element asked for.
        if (info.arrayNum == -1 && n > 0) info.arrayNum = n;
        if (info.typ != 'C') info.loc = checkElement(info);
        return;
    }

    // Set only after the element number was read, because that number may itself be an array
    // element and would set the same two members.
    BaseFld = base;
    ArrayFld = elem;
    if (base.Typ == 'M') {
        DuringGetArray = true;
        try {
            GetFld(base.Typ, base.Loc, info);
        } catch (...) {
            // Cleared on the error path too: if it stayed set, a later plain macro of type 'F'
            // would stop at its pointer field.
            DuringGetArray = false;
            throw;
        }
        DuringGetArray = false;
    } else {
        GetFld(base.Typ, base.Loc, info);
    }
    if (info.arrayNum < n) throw RunError(illegal_array_ele_num);
    info.elemNum = n;
    if (info.typ == 'C') {
        // Elements of an xBase array are consecutive fields: starting at field 4, element 3 is
        // field 6.
        info.CBFldStart += static_cast<std::int32_t>(index);
        info.loc = static_cast<Addr>(info.CBFldStart);
    } else {
        info.loc = checkElement(info);
    }
    // An element has no spec of its own, so the base field's location must not pass for one.
    info.FldSpecLoc = 0;
    if (kind == 'y') resolveMacro(info, false);
}

// When the operand is not alpha it warns, stores false in the receiving field if there is one, and
// returns false, so the caller should not use `info` as text.
bool TPrgData::GetFldAlpha(char kind, std::int32_t loc, TGetFldInfo& info, std::int32_t receiveFldLoc) {
    GetFld(kind, loc, info);
    if (isAlphaOperand(info)) return true;
    DoWarnErr(must_be_alpha);
    if (receiveFldLoc != 0) {
        TGetFldInfo target;
        // The field is only written here, so its own value expression is not run.
        resolveField(receiveFldLoc, target, false);
        valueReader().SaveLogical(*this, target, false);
    }
    return false;
}

// A memory area, when given by a number from 1 to 4, takes precedence over the field. Any other
// number, or kind 0, falls through to the field, and the result tells whether there is an operand
// at all.
bool TPrgData::GetMemOrFld(char fldKind, std::int32_t fldLoc, TGetFldInfo& info, std::int32_t memLoc, char memKind) {
    if (memKind != 0) {
        const std::int32_t area = GetInt(memKind, memLoc);
        if (area >= 1 && area <= 4) {
            const auto mem = programSeams().memoryArea(area);
            // A valid number without an area behind it is an error and does not fall back to the
            // field.
            if (!mem) throw RunError(no_memory_area_is_allocated);
            info = TGetFldInfo{};
            info.typ = 'A';
            info.loc = mem->loc;
            info.dsize = info.isize = mem->size;
            return true;
        }
    }
    GetFld(fldKind, fldLoc, info);
    return info.typ != 0;
}

std::int32_t TPrgData::GetInt(char kind, std::int32_t loc) {
    // The usual file numbers, counters and inline numbers, read in place: what GetFld and
    // the value reader would make of them, without describing the operand first.
    if (kind == 'F') {
        const TFldSpec& f = FFieldList[static_cast<std::size_t>(fieldIndex(loc))];
        // Each condition rules out a case that needs the full route: a field not ready must raise
        // its error there, and an xBase or computed field does not simply hold its value at Pos.
        if (f.RdyToUse && f.Typ == 'R' && f.Isize == 4 && !f.DBFField && f.ValueExpTyp == 0) {
            // resolveField would have set this, so the short route has to do it as well.
            LastFldLoc = loc;
            return loadI32(addressSpace().bytes(f.Pos, 4).data());
        }
    } else if (kind == 'N') {
        return FOldRunPrgStyle ? static_cast<std::int32_t>(static_cast<std::uint16_t>(loc)) : loc;
    }
    TGetFldInfo info;
    GetFld(kind, loc, info);
    // An empty operand counts as zero; the readers below likewise give zero, an empty string or
    // false.
    return info.typ ? valueReader().GetIntValue(*this, info) : 0;
}

long double TPrgData::GetNum(char kind, std::int32_t loc) {
    TGetFldInfo info;
    GetFld(kind, loc, info);
    return info.typ ? valueReader().GetNumValue(*this, info) : 0;
}

std::string TPrgData::GetString(char kind, std::int32_t loc) {
    TGetFldInfo info;
    GetFld(kind, loc, info);
    return info.typ ? valueReader().GetStrValue(*this, info) : std::string();
}

bool TPrgData::GetBool(char kind, std::int32_t loc) {
    TGetFldInfo info;
    GetFld(kind, loc, info);
    return info.typ ? valueReader().GetBoolValue(*this, info) : false;
}

std::int32_t TPrgData::GetDate(char kind, std::int32_t loc) {
    // Kind 0 means no date was given, and there is nothing to resolve.
    if (kind == 0) return 0;
    TGetFldInfo info;
    GetFld(kind, loc, info);
    return info.typ ? valueReader().GetDateValue(*this, info) : 0;
}

std::int32_t TPrgData::GetTime(char kind, std::int32_t loc) {
    if (kind == 0) return 0;
    TGetFldInfo info;
    GetFld(kind, loc, info);
    return info.typ ? valueReader().GetTimeValue(*this, info) : 0;
}

// Gives the first character of an alpha operand. Other types, empty operands and empty strings
// give 0; a number is not converted to text.
char TPrgData::GetChr(char kind, std::int32_t loc) {
    TGetFldInfo info;
    GetFld(kind, loc, info);
    if (!isAlphaOperand(info)) return 0;
    const std::string s = valueReader().GetStrValue(*this, info);
    return s.empty() ? 0 : s[0];
}

// Also records the field in LastFldLoc, which GetFieldDirectRT leaves alone.
TFldSpec TPrgData::GetFldSpec(std::int32_t byteLoc) {
    const std::int32_t idx = fieldIndex(byteLoc);
    LastFldLoc = byteLoc;
    return FFieldList[idx];
}

void TPrgData::PutFldSpec(std::int32_t byteLoc, const TFldSpec& spec) { ChangeFieldList()[fieldIndex(byteLoc)] = spec; }

TFldSpec TPrgData::GetFieldDirectRT(std::int32_t byteLoc) const { return FFieldList[fieldIndex(byteLoc)]; }

void TPrgData::PutFieldDirectRT(std::int32_t byteLoc, const TFldSpec& spec) {
    ChangeFieldList()[fieldIndex(byteLoc)] = spec;
}

// Takes an index into the list, where GetFieldDirectRT takes a byte location.
TFldSpec TPrgData::GetFieldDirect(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(FFieldList.size()))
        throw RunError::direct("Field " + std::to_string(index) + " does not exist");
    return FFieldList[index];
}

void TPrgData::PutFieldDirect(std::int32_t index, const TFldSpec& spec) {
    if (index < 0 || index >= static_cast<std::int32_t>(FFieldList.size()))
        throw RunError::direct("Field " + std::to_string(index) + " does not exist");
    ChangeFieldList()[index] = spec;
}

// Redeclares a field in place. `byteLoc` is checked by fieldIndex before anything is changed.
void TPrgData::ChgFld(std::int32_t byteLoc, char newTyp, std::uint8_t dec, std::int32_t isize, std::int32_t dsize,
                      Addr loc) {
    const std::int32_t idx = fieldIndex(byteLoc);
    // A temporary is redeclared by every store into it and never held resolved: storing a
    // function's result starts no new generation.
    if (FFieldList[idx].Name[0] == runfile::TempFieldMark) {
        NoteTempWrite(&FFieldList[idx]);
        ChgFldSpec(FFieldList[idx], newTyp, dec, isize, dsize, loc);
        return;
    }
    // An ordinary field may be held resolved elsewhere, so this change has to go through
    // ChangeFieldList.
    ChgFldSpec(ChangeFieldList()[idx], newTyp, dec, isize, dsize, loc);
}

}  // namespace qv::core
