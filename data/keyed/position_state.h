#pragma once
// What the engine keeps in the caller's 128-byte position block: which open it belongs to and
// where the current record is, in both orders. Keeping the current index entry (encoded key and
// record id) here lets next/previous continue from the right place after the record was deleted
// or its key changed, and lets a caller save and restore its position by copying the block.

#include <cstdint>
#include <string>

#include "data/keyed/record_manager.h"

namespace qv::data::keyed {

namespace pos_offset {
inline constexpr std::size_t Magic = 0;       // u32
inline constexpr std::size_t Slot = 4;        // u32 index of the open
inline constexpr std::size_t Generation = 8;  // u32 of that open
inline constexpr std::size_t Flags = 12;      // u8
inline constexpr std::size_t KeyPath = 13;    // u8, 0xFF physical
inline constexpr std::size_t EntryLen = 14;   // u8 bytes of the encoded key kept
inline constexpr std::size_t RecordId = 16;   // u32
inline constexpr std::size_t Counter = 20;    // u32 change counter of the record as read
inline constexpr std::size_t Entry = 28;      // encoded key bytes
inline constexpr std::size_t EntryRoom = 128 - Entry;
static_assert(Entry + EntryRoom == sizeof(PositionBlock));
}  // namespace pos_offset

inline constexpr std::uint32_t kPositionMagic = 0x504B5651;  // "QVKP"
inline constexpr std::uint8_t kPhysicalPath = 0xFF;

struct PositionState {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    bool hasRecord = false;     // recordId names the current record (it may since be deleted)
    bool hasEntry = false;      // entry is the current record's place in keyPath
    bool entryTruncated = false;
    std::uint8_t keyPath = kPhysicalPath;
    std::uint32_t recordId = 0;
    std::uint32_t counter = 0;
    std::string entry;  // encoded key (without the id)
};

// False when the block was not filled by an open.
bool readPosition(const PositionBlock& block, PositionState& out);
void writePosition(PositionBlock& block, const PositionState& state);

}  // namespace qv::data::keyed
