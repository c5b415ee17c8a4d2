#pragma once
// Ranks along an ordered LMDB database without walking it. LMDB keeps no counts in its
// pages, so a rank is counted exactly only in small databases; above kExactLimit entries it
// is estimated from where the key lies between the first and the last key (the key bytes
// after their common prefix read as a number). The estimate costs a few page reads whatever
// the size. It is exact for evenly spread keys (record numbers, counters) and off by how
// unevenly the keys are spread otherwise; callers use it for positions along a key (scroll
// bars, "%" moves), never to count.

#include <lmdb.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::data::keyrank {

inline constexpr std::size_t kExactLimit = 1024;

// The number of entries before `key` (entries < key); MDB_SUCCESS or an LMDB error code.
int rankOf(MDB_cursor* cursor, std::size_t entries, std::string_view key, std::uint64_t& rank);
// Places the cursor on the entry of that rank (clamped to the last) and returns its key.
int seekRank(MDB_cursor* cursor, std::size_t entries, std::uint64_t rank, MDB_val& key);

}  // namespace qv::data::keyrank
