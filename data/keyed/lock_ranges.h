#pragma once
// Byte ranges of the data file used for open-description locks. They lie far beyond any data,
// so they never touch what LMDB writes, and the kernel frees them when a process dies.

#include <cstdint>

namespace qv::data::keyed::lock_range {

inline constexpr std::uint64_t kBase = std::uint64_t(1) << 62;
// Held shared by every open of a client, exclusive by an exclusive open.
inline constexpr std::uint64_t File = kBase;
// Held exclusive by the client whose transaction has written to the file.
inline constexpr std::uint64_t Transaction = kBase + 1;
// Held exclusive for the few instructions in which a client starts writing.
inline constexpr std::uint64_t WriteGate = kBase + 2;
// One byte per record id.
inline constexpr std::uint64_t record(std::uint32_t id) { return kBase + 16 + id; }

}  // namespace qv::data::keyed::lock_range
