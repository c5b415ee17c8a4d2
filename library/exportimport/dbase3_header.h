#pragma once
// The dBASE III table header that EXPORT writes: 32 bytes, one 32-byte descriptor per
// column, the terminating byte 13; records follow without an end-of-file byte.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv::data {

struct Dbase3Column {
    std::string name;      // the first 10 characters are written, blank padded
    char type = 'C';       // C, N, D or L
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
};

inline constexpr std::size_t kDbase3MaxColumns = 255;

// Header and descriptors; the caller keeps columns.size() at most kDbase3MaxColumns.
std::vector<std::uint8_t> dbase3Header(int year, int month, int day, std::uint32_t recordCount,
                                       std::span<const Dbase3Column> columns);

// Record count, header length and record length of a header; false when it is short.
struct Dbase3Counts {
    std::uint32_t records = 0;
    std::uint16_t headerLength = 0, recordLength = 0;
};
bool readDbase3Counts(std::span<const std::uint8_t> header, Dbase3Counts& out);

}  // namespace qv::data
