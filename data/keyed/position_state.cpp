/*
 * Packs a position into the caller's fixed block and unpacks it again, using the same offsets and
 * flag bits both ways. Unused bytes are written as zero.
 */
#include "data/keyed/position_state.h"

#include <cstring>

#include "data/keyed/byte_order.h"

namespace qv::data::keyed {
namespace {
constexpr std::uint8_t kHasRecord = 1, kHasEntry = 2, kTruncated = 4;
}

bool readPosition(const PositionBlock& block, PositionState& out) {
    using namespace pos_offset;
    const std::uint8_t* b = block.data();
    if (loadU32(b + Magic) != kPositionMagic) return false;
    out.slot = loadU32(b + Slot);
    out.generation = loadU32(b + Generation);
    const std::uint8_t flags = b[Flags];
    out.hasRecord = flags & kHasRecord;
    out.hasEntry = flags & kHasEntry;
    out.entryTruncated = flags & kTruncated;
    out.keyPath = b[KeyPath];
    out.recordId = loadU32(b + RecordId);
    out.counter = loadU32(b + Counter);
    std::size_t len = b[EntryLen];
    // Keeps the copy inside the block, which has 100 bytes for the entry. By now the other fields
    // of out are filled, so a caller must not use them after false.
    if (len > EntryRoom) return false;
    out.entry.assign(reinterpret_cast<const char*>(b + Entry), len);
    return true;
}

void writePosition(PositionBlock& block, const PositionState& state) {
    using namespace pos_offset;
    std::uint8_t* b = block.data();
    std::memset(b, 0, block.size());
    storeU32(b + Magic, kPositionMagic);
    storeU32(b + Slot, state.slot);
    storeU32(b + Generation, state.generation);
    const std::size_t len = state.entry.size() < EntryRoom ? state.entry.size() : EntryRoom;
    // The flag is carried over as well as computed: a 120-byte key is stored as 100 bytes, and
    // once read back its size no longer shows the cut.
    const bool truncated = state.entryTruncated || state.entry.size() > EntryRoom;
    b[Flags] = std::uint8_t((state.hasRecord ? kHasRecord : 0) | (state.hasEntry ? kHasEntry : 0) |
                            (truncated ? kTruncated : 0));
    b[KeyPath] = state.keyPath;
    b[EntryLen] = std::uint8_t(len);
    storeU32(b + RecordId, state.recordId);
    storeU32(b + Counter, state.counter);
    std::memcpy(b + Entry, state.entry.data(), len);
}

}  // namespace qv::data::keyed
