/*
 * Converts a whole trap table to and from its packed 640-byte image, entry by entry: trap 3 is
 * element 2, at bytes 10 to 14.
 */
#include "core/traps/trap_types.h"

namespace qv::core {

void encodeTrapTable(const TrapTable& table, std::span<std::uint8_t, kTrapListLength> out) {
    for (std::size_t i = 0; i < table.size(); ++i) encodeTrap(out.data() + i * kTrapBytes, table[i]);
}

TrapTable decodeTrapTable(std::span<const std::uint8_t, kTrapListLength> in) {
    TrapTable t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = decodeTrap(in.data() + i * kTrapBytes);
    return t;
}

}  // namespace qv::core
