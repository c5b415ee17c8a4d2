#pragma once
// The keyed-file stat buffer (400 bytes): the file spec and 24 key segment specs, decoded
// from the bytes the record manager returns.

#include <array>
#include <cstdint>

namespace qv::data {

struct TKeySpecBuff {
    std::uint16_t KeyPos = 0;   // 1-based position in the record
    std::uint16_t KeyLen = 0;
    std::uint16_t KeyFlag = 0;  // 0x10: another segment of the same key follows
    std::int32_t KeyTotal = 0;
    char KeyType = 0;
};

struct TFileSpecBuff {
    std::uint16_t RecordLen = 0;
    std::uint16_t PageSize = 0;
    std::uint16_t IndexCount = 0;
    std::int32_t RecordTotal = 0;
    std::uint16_t FileFlags = 0;
    std::uint16_t unusedP = 0;
    std::array<TKeySpecBuff, 24> KeyBuff{};
};

inline constexpr std::size_t kStatBuffSize = 400;
inline constexpr std::size_t kKeySpecSize = 16;

namespace stat_offset {
inline constexpr std::size_t RecordLen = 0, PageSize = 2, IndexCount = 4, RecordTotal = 6, FileFlags = 10,
                             unusedP = 14, Keys = 16;
inline constexpr std::size_t KeyPos = 0, KeyLen = 2, KeyFlag = 4, KeyTotal = 6, KeyType = 10;
static_assert(Keys + 24 * kKeySpecSize == kStatBuffSize);
}  // namespace stat_offset

TFileSpecBuff decodeStat(const std::array<std::uint8_t, kStatBuffSize>& bytes);

}  // namespace qv::data
