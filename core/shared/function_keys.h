#pragma once
// The named keys of the language: the platform's virtual key code and shift state of
// each, and the code the language gives it (what key functions return and key buttons
// post). Key traps look keys up here as well.

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::core {

// Shift sets as the table keeps them.
enum : std::uint8_t { ssNone = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4 };

struct FKey {
    std::string_view Name;  // at most 9 characters
    std::int32_t Key;       // virtual key code
    std::uint8_t SS;        // shift set
    std::int32_t TV;        // the key's code in the language
};

inline constexpr std::size_t kFKeyCount = 109;
extern const std::array<FKey, kFKeyCount> FKeys;

// TV of the first row with that key and exactly that shift set; 0 when none.
std::int32_t TranslateKey(std::int32_t virtualKey, std::uint8_t shiftSet);

}  // namespace qv::core
