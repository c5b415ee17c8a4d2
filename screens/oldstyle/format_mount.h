#pragma once
// Where MOUNT finds a format in the program's constant area. No Qt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qv::core {
class TPrgData;
}

namespace qv::ui::oldstyle {

// The program's constant area as far as it is in use.
std::span<const std::uint8_t> constantArea(core::TPrgData& prg);
// Where MOUNT's main operand puts the format: its location in the constant area, or
// nullopt when the operand names none.
std::optional<std::size_t> formatLocation(core::TPrgData& prg, char kind, std::int32_t loc);

}  // namespace qv::ui::oldstyle
