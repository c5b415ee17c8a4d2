#pragma once
// Number fields of an open xBase table as operands of decoded steps. Such a field's value is
// the text of its column in the table's current record, which lives with the table and not in
// the address space, so the step asks the value layer for it at each read, with the descriptor
// resolving the field gives: the same call, with the same descriptor, at the same point of the
// expression as in the generic evaluator, hence the same number, blanks, damaged texts, end of
// file and closed table included. The descriptor stands while the field list's generation does
// (every binding, rebinding and close of a file's fields starts a new one).
//
// Only dictionary type N is taken, and only by a number operator, a comparison of numbers or a
// move: the generic evaluator reads other types of column through the integer, date or
// logical reading first and the number reading again beside a number, and a logical operator
// reads a column's text.

#include "core/program/prg_data.h"
#include "language/expr/decoded_run.h"

#include <cstdint>
#include <vector>

namespace qv::lang::decoded {

// The operand for the xBase field f at field location loc (RdyToUse, not computed), its
// descriptor added to `fields`; false when the generic evaluator must read it.
inline bool tableNumberOperand(core::TPrgData& prg, std::int32_t loc, const core::TFldSpec& f,
                               std::vector<core::TGetFldInfo>& fields, Operand& o) {
    if (f.Typ != 'N' || f.ArrayNum > 1 || fields.size() >= kMaxSteps * 2) return false;
    core::TGetFldInfo info;
    const std::int32_t keep = prg.LastFldLoc;
    prg.GetFld('F', loc, info);
    prg.LastFldLoc = keep;
    if (info.typ != 'C' || info.CBFldType != 'N') return false;
    o = Operand{};
    o.src = Src::Table;
    o.lit = static_cast<std::int32_t>(fields.size());
    // The generic move of an xBase number stores it in the shape of a bare number.
    o.dsize = 15;
    o.dec = 4;
    fields.push_back(info);
    return true;
}

// The steps that read a table number as the generic evaluator reads it: once, as a number.
inline bool tableOperandsFit(const Step& s) {
    if (s.a.src != Src::Table && s.b.src != Src::Table) return true;
    return s.kind == Kind::ArithN || s.kind == Kind::MoveN || s.kind == Kind::CmpN;
}

}  // namespace qv::lang::decoded
