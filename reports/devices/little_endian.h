#pragma once
// Appending little-endian numbers to a byte string: the binary spreadsheet formats and their
// container are built this way.

#include <cstdint>
#include <cstring>
#include <string>

namespace qv::reports {

inline void putU8(std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF); }
inline void putU16(std::string& out, unsigned v) {
    putU8(out, v);
    putU8(out, v >> 8);
}
inline void putU32(std::string& out, std::uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}
inline void putDouble(std::string& out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, static_cast<std::uint32_t>(bits));
    putU32(out, static_cast<std::uint32_t>(bits >> 32));
}
inline void setU32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace qv::reports
