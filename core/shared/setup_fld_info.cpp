/*
 * Both overloads build an operand description over a value the caller owns; the shorter one
 * forwards to the longer with zero picture fields.
 */
#include "core/shared/setup_fld_info.h"

namespace qv::core {

void SetupFldInfo(char typ, Addr loc, std::int32_t dsize, TGetFldInfo& info, std::int32_t pictLoc,
                  char pictTyp, std::uint8_t dec, std::int32_t isize) {
    // Clears everything first, so a reused info keeps nothing from its previous operand.
    info = TGetFldInfo{};
    info.typ = typ;
    info.loc = loc;
    info.dsize = dsize;
    info.PictLoc = pictLoc;
    info.PictTyp = pictTyp;
    info.dec = dec;
    info.isize = isize;
}

void SetupFldInfo(char typ, Addr loc, std::int32_t dsize, TGetFldInfo& info, std::uint8_t dec,
                  std::int32_t isize) {
    SetupFldInfo(typ, loc, dsize, info, 0, 0, dec, isize);
}

}  // namespace qv::core
