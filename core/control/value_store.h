#pragma once
// Stores computed values into program operands through the value layer.

#include "core/program/get_fld_info.h"

#include <cstdint>
#include <string_view>

namespace qv::core {

class TPrgData;

// Makes the cell the stores below pass their values through, so that a path that stores
// without it leaves the address space as they do.
void prepareValueCell(TPrgData& prg);
// As a 4-byte integer into the operand at a spec-line offset.
void storeIntAt(TPrgData& prg, std::int32_t specOffset, std::int32_t value);
// As a 4-byte integer into a resolved target (targetLoc: its operand location).
void storeInt(TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, std::int32_t value);
// As alpha text of its own length.
void storeAlpha(TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, std::string_view text);

}  // namespace qv::core
