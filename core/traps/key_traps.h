#pragma once
// Keys as the engine receives them: virtual-key-compatible numbers and a shift set (the
// FKeys values ssShift, ssAlt, ssCtrl). The GUI layer maps its key events to these.

#include "core/shared/function_keys.h"

#include <cstdint>

namespace qv::core {

namespace vk {
inline constexpr std::int32_t TabTrapKey = 5;   // the key code that reaches the TAB traps
inline constexpr std::int32_t Tab = 9;
inline constexpr std::int32_t Return = 13;
inline constexpr std::int32_t Escape = 27;
inline constexpr std::int32_t Prior = 33;       // Page Up
inline constexpr std::int32_t Next = 34;        // Page Down
inline constexpr std::int32_t End = 35;
inline constexpr std::int32_t Home = 36;
inline constexpr std::int32_t Left = 37;
inline constexpr std::int32_t Up = 38;
inline constexpr std::int32_t Right = 39;
inline constexpr std::int32_t Down = 40;
inline constexpr std::int32_t Insert = 45;
inline constexpr std::int32_t Delete = 46;
inline constexpr std::int32_t A = 65;
inline constexpr std::int32_t Z = 90;
inline constexpr std::int32_t F1 = 112;
inline constexpr std::int32_t F10 = 121;
inline constexpr std::int32_t F11 = 122;
inline constexpr std::int32_t F12 = 123;
}  // namespace vk

// The trap number of a key, 0 when it has none. The shift set is compared as a whole:
// Ctrl+Shift is neither Ctrl nor Shift.
std::int32_t GetTrapNum(std::int32_t virtualKey, std::uint8_t shiftSet);

}  // namespace qv::core
