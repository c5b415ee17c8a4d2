#pragma once
// Storage a field lets go of (REDEF, ALLOC, DEALOC, RESET_FIELD) while other fields of the
// program still lie over it, or the field itself is placed inside it, is held until the
// program ends: those fields must never reach freed storage, nor a block that a later
// allocation gets at the same address.

#include "core/memory/address_space.h"

#include <cstdint>

namespace qv::core {

class TPrgData;

// Releases the block that starts at `start`, owned by field `index`, unless another field of
// the program, or `placedAt` (where the field itself goes next; 0 for none), lies inside it.
void releaseFieldBlock(TPrgData& prg, std::int32_t index, Addr start, Addr placedAt = 0);
// At the program's end.
void releaseHeldBlocks(const TPrgData& prg);

}  // namespace qv::core
