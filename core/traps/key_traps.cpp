/*
 * Maps a key and its shift set to a trap number, 0 meaning no trap. GetTrapNum picks a branch by
 * the whole shift set; inside it, runs of consecutive keys are computed by offset, Alt letters go
 * through a table and the remaining keys are listed singly. No state is kept between calls.
 */
#include "core/traps/key_traps.h"

#include <array>

namespace qv::core {

namespace {

// ALT_ traps by letter A..Z.
constexpr std::array<std::int32_t, 26> AltLetterTraps = {71, 84, 82, 73, 63, 74, 75, 76, 68, 77, 78, 79, 86,
                                                         85, 69, 70, 61, 64, 72, 65, 67, 83, 62, 81, 66, 80};

bool isLetter(std::int32_t k) { return k >= vk::A && k <= vk::Z; }
bool isF1toF10(std::int32_t k) { return k >= vk::F1 && k <= vk::F10; }

std::int32_t unshifted(std::int32_t key) {
    // F1..F10 give 1..10: F3 is 114 - 112 + 1 = 3.
    if (isF1toF10(key)) return key - vk::F1 + 1;
    switch (key) {
    case vk::TabTrapKey: return 28;
    case vk::Return: return 128;
    case vk::Escape: return 11;
    case vk::Prior: return 22;
    case vk::Next: return 23;
    case vk::End: return 21;
    case vk::Home: return 20;
    case vk::Left: return 18;
    case vk::Up: return 13;
    case vk::Right: return 19;
    case vk::Down: return 14;
    case vk::Insert: return 24;
    case vk::Delete: return 25;
    case vk::F12: return 16;
    default: return 0;
    }
}

}  // namespace

std::int32_t GetTrapNum(std::int32_t key, std::uint8_t shiftSet) {
    switch (shiftSet) {
    case ssAlt:
        // isLetter keeps the index within 0..25: Alt+C is 67 - 65 = 2, which selects 82.
        if (isLetter(key)) return AltLetterTraps[static_cast<std::size_t>(key - vk::A)];
        if (isF1toF10(key)) return 107 + (key - vk::F1);
        break;
    case ssCtrl:
        // Ctrl+A..Z fill 35..60, so Ctrl+C is 37.
        if (isLetter(key)) return 35 + (key - vk::A);
        if (isF1toF10(key)) return 97 + (key - vk::F1);
        switch (key) {
        case vk::Prior: return 117;
        case vk::Next: return 118;
        case vk::End: return 127;
        case vk::Home: return 126;
        case vk::Left: return 26;
        case vk::Right: return 27;
        default: break;
        }
        break;
    case ssShift:
        if (isF1toF10(key)) return 87 + (key - vk::F1);
        if (key == vk::TabTrapKey) return 29;
        break;
    default:
        // The empty set and combined sets both come here, so Ctrl+Shift+F1 gives 1 like F1 alone.
        return unshifted(key);
    }
    // A key the modifier table does not name: Alt+Enter, Ctrl+Up, Shift+Left and the like.
    return 0;
}

}  // namespace qv::core
