// Initial values of declared fields. The value is stored as a typed constant (B, I and R
// values typed, every other one as an alpha text) and converted into the field through the
// value layer, so a text "12.5" becomes the number 12.5 in an N field. The loader should
// apply a loaded field's INIT constant through this routine too.
#pragma once

#include <cstdint>

namespace qv::core {
class TPrgData;
struct TFldSpec;
}

namespace qv::lang {

// Converts the constant at `constLoc` into the ready field `spec` (storage at spec.Pos).
// False when the constant lies outside the constant buffer or has an unknown type.
bool ApplyInitValue(core::TPrgData& prg, const core::TFldSpec& spec, std::int32_t constLoc);

}  // namespace qv::lang
