#pragma once
// Small pieces the find, save and close code of the database-file object share.

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/file_control.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace qv::data::detail {

inline core::TPrgData* currentPrg() { return core::PrgData; }

// The record buffer of a file with a buffer of its own; empty when it has none.
inline std::span<std::uint8_t> recordBytes(const TFileControl& f) {
    if (!f.FBuffPtr || f.FRsze <= 0) return {};
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(f.FRsze), core::addressSpace().extent(f.FBuffPtr));
    return {core::addressSpace().at(f.FBuffPtr), n};
}

// Ends the current program after a fatal file error (the application goes on).
inline void endProgram(core::TPrgData* prg) {
    if (!prg) return;
    prg->QuitPrg = true;
    if (prg->WinPrg) prg->ExitLoop = true;
}

// The items of a list operand: 5-byte references ended by a zero type byte.
std::vector<core::TSpecLinePtr> listItems(core::TPrgData& prg, core::TSpecLinePtr list);

}  // namespace qv::data::detail
