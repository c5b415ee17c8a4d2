#pragma once
// Fills an operand description for a value the caller owns (a temporary, a buffer).

#include "core/program/get_fld_info.h"

#include <cstdint>

namespace qv::core {

// A zeroed description with these values.
void SetupFldInfo(char typ, Addr loc, std::int32_t dsize, TGetFldInfo& info, std::int32_t pictLoc,
                  char pictTyp, std::uint8_t dec, std::int32_t isize);
// The same without a picture (picture location and type 0).
void SetupFldInfo(char typ, Addr loc, std::int32_t dsize, TGetFldInfo& info, std::uint8_t dec,
                  std::int32_t isize);

}  // namespace qv::core
