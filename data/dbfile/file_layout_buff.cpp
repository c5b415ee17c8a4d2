/*
 * Turns the 400 bytes of a stat reply into a TFileSpecBuff by reading each field low byte first at
 * its stat_offset position, so the result depends neither on struct padding nor on the byte order
 * of the machine.
 */
#include "data/dbfile/file_layout_buff.h"

namespace qv::data {

namespace {
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t le32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}
}  // namespace

TFileSpecBuff decodeStat(const std::array<std::uint8_t, kStatBuffSize>& bytes) {
    using namespace stat_offset;
    TFileSpecBuff s;
    const std::uint8_t* b = bytes.data();
    s.RecordLen = le16(b + RecordLen);
    s.PageSize = le16(b + PageSize);
    s.IndexCount = le16(b + IndexCount);
    s.RecordTotal = le32(b + RecordTotal);
    s.FileFlags = le16(b + FileFlags);
    s.unusedP = le16(b + unusedP);
    for (std::size_t k = 0; k < s.KeyBuff.size(); ++k) {
        // The key field offsets count from the start of one 16-byte spec: for k = 2 that start is
        // 16 + 2 * 16 = 48, which puts its KeyTotal at byte 54.
        const std::uint8_t* k0 = b + Keys + k * kKeySpecSize;
        TKeySpecBuff& key = s.KeyBuff[k];
        key.KeyPos = le16(k0 + KeyPos);
        key.KeyLen = le16(k0 + KeyLen);
        key.KeyFlag = le16(k0 + KeyFlag);
        key.KeyTotal = le32(k0 + KeyTotal);
        key.KeyType = static_cast<char>(k0[KeyType]);
    }
    return s;
}

}  // namespace qv::data
