#pragma once
// The records of the shared keyed memo file WBTRVMEMO: a memo's text in chunks of 512 bytes
// numbered from 1; the record (0, 0) is the control record whose Memo_Size holds the last
// memo number given out. Key 0 is the memo number followed by the chunk number.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::data {

inline constexpr std::size_t kMemoChunkSize = 512;
// Bytes a memo field takes in its keyed record: memo number, length, creation stamp.
inline constexpr int kBtrvMemoLinkSize = 12;

struct TBtrvMemo {
    std::uint32_t Memo_Cntr = 0;  // memo number
    std::uint32_t Memo_Size = 0;  // bytes used in this chunk
    std::uint32_t Memo_Subc = 0;  // chunk number, from 1
    std::uint32_t Memo_Link = 0;  // the memo's creation stamp
    std::array<char, kMemoChunkSize> Memo_Buff{};
};

// Stored layout.
namespace memo_offset {
inline constexpr std::size_t Cntr = 0, Size = 4, Subc = 8, Link = 12, Buff = 16;
}
inline constexpr std::size_t kMemoRecordSize = memo_offset::Buff + kMemoChunkSize;
static_assert(kMemoRecordSize == 528);

inline void putLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint32_t getLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline std::array<std::uint8_t, kMemoRecordSize> encodeMemo(const TBtrvMemo& m) {
    std::array<std::uint8_t, kMemoRecordSize> out{};
    putLe32(out.data() + memo_offset::Cntr, m.Memo_Cntr);
    putLe32(out.data() + memo_offset::Size, m.Memo_Size);
    putLe32(out.data() + memo_offset::Subc, m.Memo_Subc);
    putLe32(out.data() + memo_offset::Link, m.Memo_Link);
    for (std::size_t i = 0; i < kMemoChunkSize; ++i) out[memo_offset::Buff + i] = static_cast<std::uint8_t>(m.Memo_Buff[i]);
    return out;
}

inline TBtrvMemo decodeMemo(const std::uint8_t* in) {
    TBtrvMemo m;
    m.Memo_Cntr = getLe32(in + memo_offset::Cntr);
    m.Memo_Size = getLe32(in + memo_offset::Size);
    m.Memo_Subc = getLe32(in + memo_offset::Subc);
    m.Memo_Link = getLe32(in + memo_offset::Link);
    for (std::size_t i = 0; i < kMemoChunkSize; ++i) m.Memo_Buff[i] = static_cast<char>(in[memo_offset::Buff + i]);
    return m;
}

// Key 0 of the memo file: memo number and chunk number.
inline std::array<std::uint8_t, 8> memoKey(std::uint32_t number, std::uint32_t chunk) {
    std::array<std::uint8_t, 8> key{};
    putLe32(key.data(), number);
    putLe32(key.data() + 4, chunk);
    return key;
}

// The create layout of the memo file (file spec and the two segments of key 0).
inline std::array<std::uint8_t, 48> memoFileCreateSpec() {
    std::array<std::uint8_t, 48> spec{};
    putLe16(spec.data() + 0, static_cast<std::uint16_t>(kMemoRecordSize));  // record length
    putLe16(spec.data() + 2, 4096);                                         // page size
    putLe16(spec.data() + 4, 1);                                            // one key
    // Segment 1: memo number, unsigned binary, another segment follows.
    putLe16(spec.data() + 16 + 0, memo_offset::Cntr + 1);
    putLe16(spec.data() + 16 + 2, 4);
    putLe16(spec.data() + 16 + 4, 0x0110);  // segmented, extended type
    spec[16 + 10] = 14;
    // Segment 2: chunk number.
    putLe16(spec.data() + 32 + 0, memo_offset::Subc + 1);
    putLe16(spec.data() + 32 + 2, 4);
    putLe16(spec.data() + 32 + 4, 0x0100);
    spec[32 + 10] = 14;
    return spec;
}

}  // namespace qv::data
