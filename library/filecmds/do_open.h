#pragma once
// The common body of the OPEN and OPENV commands: the operands come from the current
// program's spec line.

#include "data/dbfile/btrv.h"

namespace qv::data {

// Spec-line offsets of the opening command's operands (OPENV layout).
namespace open_operand {
inline constexpr std::int32_t Name = 0, Ext = 5, Lock = 10, Err = 11, Owner = 15, Path = 20, Fd = 25, Type = 30,
                              Fnum = 31, Size = 36, Buff = 41, Create = 46, Update = 48, AddAllFlds = 53;
}

// The operands as an open request.
OpenRequest ReadOpenOperands(core::TPrgData& prg);

// Opens, keeps the result for the program (OpenResult) and, for OPENV, stores the handle
// into the FNUM operand.
void DoOpen(TBtrv& btrv, core::TPrgData& prg, bool oldType);

// The result of the program's last open.
std::int32_t OpenResult(core::TPrgData& prg);
// Set by the functions that create and convert tables, which report through it too.
void SetOpenResult(core::TPrgData& prg, std::int32_t value);

}  // namespace qv::data
