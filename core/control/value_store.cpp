/*
 * Saves computed values by way of a scratch cell in the program's address space. A value is
 * written to the cell, the cell is described as a field, and lang::SaveFldValue stores that field
 * in the target. The cell belongs to the program's control state, is made on first use and is
 * shared by the stores, so each one overwrites the last.
 */
#include "core/control/value_store.h"

#include "core/control/control_state.h"
#include "core/runfile/le_codec.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <cstring>

namespace qv::core {

namespace {

constexpr std::size_t kScratchSize = 256;

Addr scratchCell(TPrgData& prg) {
    AddressBlock& s = controlState(prg).scratch;
    if (!s) s = AddressBlock(kScratchSize);
    // The block is tested again after the attempt to make it, so a failed allocation raises a
    // direct run error.
    if (!s) throw RunError::direct("No room for a value cell");
    return s.addr();
}

TGetFldInfo intSource(TPrgData& prg, std::int32_t value) {
    const Addr cell = scratchCell(prg);
    storeI32(addressSpace().at(cell), value);
    return lang::fieldInfo('R', cell, 10, 4);
}

}  // namespace

void prepareValueCell(TPrgData& prg) { scratchCell(prg); }

void storeIntAt(TPrgData& prg, std::int32_t specOffset, std::int32_t value) {
    const TSpecLinePtr r = prg.GetSLInfo(specOffset);
    lang::SaveFldValue(prg, r.Typ, r.Loc, intSource(prg, value));
}

void storeInt(TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, std::int32_t value) {
    lang::SaveFldValue(prg, target, targetLoc, intSource(prg, value));
}

void storeAlpha(TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, std::string_view text) {
    const Addr cell = scratchCell(prg);
    // Text beyond the cell is cut: 300 characters are stored as 256.
    const std::size_t n = std::min(text.size(), kScratchSize);
    std::memcpy(addressSpace().at(cell), text.data(), n);
    const auto size = static_cast<std::int32_t>(n);
    lang::SaveFldValue(prg, target, targetLoc, lang::fieldInfo('A', cell, size, size));
}

}  // namespace qv::core
