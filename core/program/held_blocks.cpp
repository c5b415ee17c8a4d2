// Blocks held for the fields that still lie over them.

#include "core/program/held_blocks.h"

#include "core/program/prg_data.h"

#include <unordered_map>
#include <vector>

namespace qv::core {

namespace {

// Keyed by the program's address, so an entry must go when its program ends: a later instance
// could get the same address.
std::unordered_map<const TPrgData*, std::vector<Addr>>& held() {
    static std::unordered_map<const TPrgData*, std::vector<Addr>> m;
    return m;
}

}  // namespace

void releaseFieldBlock(TPrgData& prg, std::int32_t index, Addr start, Addr placedAt) {
    AddressSpace& space = addressSpace();
    const AddressSpace::Block block = space.blockOf(start);
    // Only a block that begins exactly at `start` is let go; an address in the middle of one, or
    // zero, changes nothing.
    if (block.start != start || start == 0) return;
    const auto inside = [&](Addr a) { return a >= block.start && a - block.start < block.size; };
    bool used = placedAt != 0 && inside(placedAt);
    const auto& fields = prg.FieldList();
    // Temporaries, which come first in the list, are not looked at, and a negative count is taken
    // as zero.
    for (std::size_t i = static_cast<std::size_t>(std::max(prg.NumTempFlds(), 0)); !used && i < fields.size(); ++i) {
        if (static_cast<std::int32_t>(i) == index) continue;
        const TFldSpec& f = fields[i];
        used = f.RdyToUse && inside(f.Pos);
    }
    if (used) held()[&prg].push_back(start);
    else space.release(start);
}

void releaseHeldBlocks(const TPrgData& prg) {
    auto it = held().find(&prg);
    if (it == held().end()) return;
    AddressSpace& space = addressSpace();
    // An address that no longer begins a block is passed over.
    for (Addr a : it->second)
        if (space.blockOf(a).start == a) space.release(a);
    held().erase(it);
}

}  // namespace qv::core
