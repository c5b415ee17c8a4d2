#pragma once
// Fields a program takes from another one by name: RESET fields of a chained program and the
// RESET_FIELD function. The field gets a copy of the other's definition and value in storage
// of its own, so that neither program's end leaves the other pointing at freed storage.

#include "core/runfile/run_file_layout.h"

#include <cstdint>

namespace qv::core {

class TPrgData;

// An xBase binding, a memo link or an operand reference means something only in the program
// that holds it; anything else can be copied.
bool copyableField(const TFldSpec& theirs);

// Mine becomes theirs (type, sizes, elements, case) in a new block holding a copy of their
// value; mine's picture, file binding and initial value are dropped. False, and mine
// unchanged, when no block can be had.
bool takeCopyOf(TFldSpec& mine, const TFldSpec& theirs);

// A chained program's reset field at index holds a copy of the caller's field at
// callerIndex: when the program ends, its value goes back to that field while the caller
// still runs and the field still has the same shape.
void linkResetField(TPrgData& prg, std::int32_t index, const TPrgData& caller, std::int32_t callerIndex);
void returnResetFields(TPrgData& prg);
void forgetResetFields(const TPrgData& prg);

}  // namespace qv::core
