#pragma once
// The sound code of an alpha operand (SNDX, DIFF) and the wildcard comparison of two alpha
// operands (LIKE).

#include "core/program/get_fld_info.h"

#include <array>
#include <cstdint>

namespace qv::lang {

// "0000" for anything but an alpha operand or a text whose first character is no letter.
// Only capitals are scanned after the first character: lower case ends the code.
std::array<char, 4> CalcSoundex(char typ, std::int32_t loc);

// Both read untrimmed and padded to their own display sizes; the first is the pattern.
bool DoStrWildcardComp(const core::TGetFldInfo& pattern, const core::TGetFldInfo& text);

}  // namespace qv::lang
