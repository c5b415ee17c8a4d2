/*
 * Converts between a key and its rank by moving the caller's cursor, so its old position is lost
 * unless the database is empty. Small databases are stepped entry by entry. In larger ones both
 * directions draw the same straight line between the end keys, so a change to the scaling in
 * rankOf must be mirrored in seekRank.
 */
#include "data/keyrank/key_rank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace qv::data::keyrank {
namespace {

std::string_view view(const MDB_val& v) { return {static_cast<const char*>(v.mv_data), v.mv_size}; }

// The eight bytes after the prefix as a number (missing bytes are 0).
std::uint64_t valueAfter(std::string_view key, std::size_t prefix) {
    // The first byte is the most significant, so numbers order as the bytes do: 01 02 gives
    // 0x0102000000000000.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        v <<= 8;
        if (prefix + i < key.size()) v |= static_cast<unsigned char>(key[prefix + i]);
    }
    return v;
}

struct Ends {
    std::string first, last;
    std::size_t prefix = 0;
    std::uint64_t low = 0, high = 0;
};

// Needs a fresh Ends, since prefix counts up from the value it holds, and leaves the cursor on the
// last entry.
int ends(MDB_cursor* c, Ends& e) {
    MDB_val k, v;
    if (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST)) return rc;
    e.first.assign(view(k));
    if (int rc = mdb_cursor_get(c, &k, &v, MDB_LAST)) return rc;
    e.last.assign(view(k));
    const std::size_t n = std::min(e.first.size(), e.last.size());
    while (e.prefix < n && e.first[e.prefix] == e.last[e.prefix]) ++e.prefix;
    e.low = valueAfter(e.first, e.prefix);
    e.high = valueAfter(e.last, e.prefix);
    return MDB_SUCCESS;
}

}  // namespace

int rankOf(MDB_cursor* c, std::size_t entries, std::string_view key, std::uint64_t& rank) {
    rank = 0;
    if (entries == 0) return MDB_SUCCESS;
    MDB_val k, v;
    if (entries <= kExactLimit) {
        for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == MDB_SUCCESS; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
            if (view(k) >= key) return MDB_SUCCESS;
            ++rank;
        }
        return MDB_SUCCESS;
    }
    Ends e;
    if (int rc = ends(c, e)) return rc == MDB_NOTFOUND ? MDB_SUCCESS : rc;
    if (key <= std::string_view(e.first)) return MDB_SUCCESS;
    if (key > std::string_view(e.last)) {
        rank = entries;
        return MDB_SUCCESS;
    }
    // Equal numbers, as for "A" and "A" followed by a zero byte, would divide by zero below.
    if (e.high <= e.low) return MDB_SUCCESS;
    const std::uint64_t at = std::clamp(valueAfter(key, e.prefix), e.low, e.high);
    // With 2001 entries, low 0, high 4000 and at 1000, t is 0.25 and the rank 500.
    const long double t = static_cast<long double>(at - e.low) / static_cast<long double>(e.high - e.low);
    rank = static_cast<std::uint64_t>(std::llround(t * static_cast<long double>(entries - 1)));
    // Only the first key has rank 0 and only keys past the last reach the count.
    rank = std::clamp<std::uint64_t>(rank, 1, entries - 1);
    return MDB_SUCCESS;
}

int seekRank(MDB_cursor* c, std::size_t entries, std::uint64_t rank, MDB_val& k) {
    MDB_val v;
    if (entries == 0) return MDB_NOTFOUND;
    rank = std::min<std::uint64_t>(rank, entries - 1);
    // Both ends are answered exactly at any size.
    if (entries <= kExactLimit || rank == 0 || rank == entries - 1) {
        if (rank == entries - 1) return mdb_cursor_get(c, &k, &v, MDB_LAST);
        int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST);
        for (std::uint64_t i = 0; rc == MDB_SUCCESS && i < rank; ++i) rc = mdb_cursor_get(c, &k, &v, MDB_NEXT);
        return rc;
    }
    Ends e;
    if (int rc = ends(c, e)) return rc;
    const long double t = static_cast<long double>(rank) / static_cast<long double>(entries - 1);
    const std::uint64_t target = e.low + static_cast<std::uint64_t>(std::llround(t * static_cast<long double>(e.high - e.low)));
    // Undoes valueAfter; the built key need not exist, so MDB_SET_RANGE takes the next one at or
    // above it.
    std::string seek = e.first.substr(0, e.prefix);
    for (int i = 7; i >= 0; --i) seek += static_cast<char>((target >> (8 * i)) & 0xFF);
    k.mv_data = seek.data();
    k.mv_size = seek.size();
    int rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
    // Zero padding can make the built key sort after a short last key.
    if (rc == MDB_NOTFOUND) rc = mdb_cursor_get(c, &k, &v, MDB_LAST);
    return rc;
}

}  // namespace qv::data::keyrank
