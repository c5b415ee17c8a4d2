#pragma once
// Damage for the fuzz targets that start from a sound file our own writers made: the input's
// first byte asks for a cut (bit 7: the next two bytes give the length kept, in `cutUnit`s),
// then each edit is a 32-bit offset (taken modulo the size), a count and that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::test {

// The copy is made in one buffer kept from input to input: a file of a few hundred KB copied
// into fresh memory each time is mapped, faulted in and unmapped again by the sanitizer's
// allocator. Valid until the next call.
inline const std::string& damagedCopy(const std::string& original, const std::uint8_t* data, std::size_t size,
                                      std::size_t cutUnit) {
    static std::string bytes;
    bytes.assign(original);
    std::size_t at = 1;
    if ((data[0] & 0x80) && size >= 3) {
        bytes.resize(std::min<std::size_t>(bytes.size(), (data[1] | std::size_t(data[2]) << 8) * cutUnit));
        at = 3;
    }
    while (at + 5 <= size && !bytes.empty()) {
        std::size_t offset = data[at] | std::size_t(data[at + 1]) << 8 | std::size_t(data[at + 2]) << 16 |
                             std::size_t(data[at + 3]) << 24;
        offset %= bytes.size();
        std::size_t n = std::min<std::size_t>(data[at + 4], size - at - 5);
        n = std::min(n, bytes.size() - offset);
        bytes.replace(offset, n, reinterpret_cast<const char*>(data) + at + 5, n);
        at += 5 + data[at + 4];
    }
    return bytes;
}

}  // namespace qv::test
