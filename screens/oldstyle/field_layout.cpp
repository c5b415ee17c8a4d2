/*
 * Picks the font size and sample text by which a field's control is sized. Both functions work
 * from their arguments alone, and measuring the sample is left to the caller.
 */
#include "screens/oldstyle/field_layout.h"

namespace qv::ui::oldstyle {

std::int32_t fieldFontSize(std::int32_t size, std::int32_t dpi) {
    if (dpi != 96) return size;
    if (size == -9) return -10;
    return size > 0 ? size + 4 : size;
}

FieldPattern fieldPattern(const cells::ScreenField& f, bool no3d) {
    FieldPattern p;
    // A size below 1 counts as 1, so alpha and number patterns are not empty.
    const std::int32_t n = std::max(1, f.dsize);
    const auto rep = [](char c, std::int32_t k) { return std::string(static_cast<std::size_t>(std::max(0, k)), c); };
    switch (f.fieldType) {
    case 'A':
    case 'V':
        if (no3d) p.text = n == 1 ? "W" : rep(f.upper ? 'X' : 'F', n);
        else if (f.upper) {
            // Capitals get half the size as extra room, with 2 more for sizes under 6: size 4
            // gives 8 characters, size 10 gives 15, and size 1 gives 3.
            std::int32_t e = n / 2;
            if (n / 2 < 3) e += 2;
            if (n == 1) e = 2;
            p.text = rep('X', n + e);
        } else {
            p.text = rep('F', n + 2);
        }
        break;
    case 'B': case 'I': case 'R': case 'N':
        p.text = rep('9', n + (no3d ? 0 : 2));
        break;
    case 'D':
        p.text = n == 5 ? "99/99" : n == 7 ? "99/9999" : n == 8 ? "99/99/99" : "99/99/9999";
        break;
    case 'T':
        p.text = n == 5 ? "99:99" : n == 7 ? "99:99 XX" : n == 8 ? "99:99:99" : n == 10 ? "99:99:99 XX"
                 : n == 11 ? "99:99:99.99" : "99:99:99.99 XX";
        break;
    default:
        break;
    }
    return p;
}

}  // namespace qv::ui::oldstyle
