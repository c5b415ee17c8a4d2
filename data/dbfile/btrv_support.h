#pragma once
// Small pieces the find, save and close code of the database-file object share.

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/file_control.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace qv::data::detail {

inline core::TPrgData* currentPrg() { return core::PrgData; }

// Up to `want` bytes from addr, as far as its block goes: the address space's recently used
// blocks answer first, its full search (extent) only when they do not hold them all.
inline std::size_t bytesWithin(core::Addr addr, std::size_t want) {
    const core::AddressSpace& space = core::addressSpace();
    return space.valid(addr, want) ? want : std::min(want, space.extent(addr));
}

// The record buffer of a file with a buffer of its own; empty when it has none.
inline std::span<std::uint8_t> recordBytes(const TFileControl& f) {
    if (!f.FBuffPtr || f.FRsze <= 0) return {};
    const std::size_t n = bytesWithin(f.FBuffPtr, static_cast<std::size_t>(f.FRsze));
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
// The same, handed to `each` one by one without a list allocated for a short one (a find's
// key values). All are read before the first is handed on: reading an item may run code
// that moves the constants the list is kept in.
template <class Each>
void forEachListItem(core::TPrgData& prg, core::TSpecLinePtr list, Each&& each) {
    if (list.Typ == 0) return;
    if (list.Typ != 'C') return each(list);  // a single operand stands for itself
    core::TGetFldInfo info;
    prg.GetFld('C', list.Loc, info);
    if (!info.loc || info.isize <= 0 || !core::addressSpace().valid(info.loc, static_cast<std::size_t>(info.isize)))
        return;
    const std::uint8_t* p = core::addressSpace().at(info.loc);
    std::size_t count = 0;
    while (static_cast<std::int32_t>(count * 5 + 5) <= info.isize && p[count * 5] != 0) ++count;
    constexpr std::size_t kShort = 16;
    std::array<core::TSpecLinePtr, kShort> few;
    std::vector<core::TSpecLinePtr> many(count > kShort ? count : 0);
    core::TSpecLinePtr* items = count > kShort ? many.data() : few.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t loc = 0;
        std::memcpy(&loc, p + i * 5 + 1, 4);
        items[i] = {static_cast<char>(p[i * 5]), loc};
    }
    for (std::size_t i = 0; i < count; ++i) each(items[i]);
}

}  // namespace qv::data::detail
