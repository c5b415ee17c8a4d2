/*
 * Lays out the bytes of a dBASE III table header and reads its counts back. Numbers are stored low
 * byte first, whatever the machine's own order.
 */
#include "library/exportimport/dbase3_header.h"

#include <algorithm>

namespace qv::data {

namespace {
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
}  // namespace

std::vector<std::uint8_t> dbase3Header(int year, int month, int day, std::uint32_t recordCount,
                                       std::span<const Dbase3Column> columns) {
    const std::size_t n = std::min(columns.size(), kDbase3MaxColumns);
    // Three columns give 32 + 96 + 1 = 129 bytes, the same figure stored below as the header
    // length.
    std::vector<std::uint8_t> out(32 + 32 * n + 1, 0);
    out[0] = 3;
    // The year is kept as an offset from 1900 in one byte: 2024 becomes 124.
    out[1] = static_cast<std::uint8_t>(year - 1900);
    out[2] = static_cast<std::uint8_t>(month);
    out[3] = static_cast<std::uint8_t>(day);
    put32(&out[4], recordCount);
    put16(&out[8], static_cast<std::uint32_t>(33 + 32 * n));
    // Starts at 1 for the deletion flag in front of each record, so columns of 10 and 6 make 17.
    std::uint32_t recordLength = 1;
    for (std::size_t i = 0; i < n; ++i) recordLength += columns[i].length;
    put16(&out[10], recordLength);
    std::uint32_t offset = 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* d = &out[32 + 32 * i];
        const Dbase3Column& c = columns[i];
        // Byte 10 is not touched and keeps its zero, which ends the name.
        for (std::size_t k = 0; k < 10; ++k) d[k] = k < c.name.size() ? static_cast<std::uint8_t>(c.name[k]) : ' ';
        d[11] = static_cast<std::uint8_t>(c.type);
        put16(d + 12, offset);
        d[16] = c.length;
        d[17] = c.decimals;
        offset += c.length;
    }
    out.back() = 13;
    return out;
}

bool readDbase3Counts(std::span<const std::uint8_t> h, Dbase3Counts& out) {
    // Only the first 32 bytes are needed; out is left unchanged on failure.
    if (h.size() < 32) return false;
    out.records = std::uint32_t{h[4]} | std::uint32_t{h[5]} << 8 | std::uint32_t{h[6]} << 16 | std::uint32_t{h[7]} << 24;
    out.headerLength = static_cast<std::uint16_t>(h[8] | h[9] << 8);
    out.recordLength = static_cast<std::uint16_t>(h[10] | h[11] << 8);
    return true;
}

}  // namespace qv::data
