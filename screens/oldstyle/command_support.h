#pragma once
// What the screen command handlers share.

#include "core/program/prg_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui::oldstyle {

// The running program; throws the program's error when there is none.
core::TPrgData& prg();

// Operand at a spec-line offset: nullopt when the command left it out.
std::optional<std::int32_t> optionalInt(core::TPrgData& p, std::int32_t offset);
// The first letter (upper case) of a text operand; 0 when absent or empty.
char letterOperand(core::TPrgData& p, std::int32_t offset);
// Stores a whole number into the field operand at the offset (nothing when absent).
void storeInt(core::TPrgData& p, std::int32_t offset, std::int32_t value);
void storeText(core::TPrgData& p, std::int32_t offset, const std::string& text);
// The operands of a list operand (5 bytes each: type, then location), up to the first empty one.
std::vector<core::TSpecLinePtr> listOperandRefs(core::TPrgData& p, const core::TSpecLinePtr& list);
// Whether a constant operand holds a list (its 5-byte entries and the closing zero) rather than
// a text: a text never ends in a zero byte.
bool isListConstant(core::TPrgData& p, const core::TSpecLinePtr& operand);

}  // namespace qv::ui::oldstyle
