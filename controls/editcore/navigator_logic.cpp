/*
 * Pure functions behind a row of ten record buttons; the caller passes the current flags or
 * visible set on each call. Button numbers follow NavBtn, and that one order indexes the enabled
 * flags, visibility bits, rectangles, hints and key texts, so reordering the enum means reordering
 * them all. Layout places the visible buttons from left to right, and the focus functions skip
 * hidden ones by the same bits.
 */
#include "controls/editcore/navigator_logic.h"

#include <algorithm>

namespace qv::ui {

// While active is false, First and Last stay enabled but Prior and Next do not; bof and eof switch
// First and Last off only together with active.
std::array<bool, kNavButtons> navEnabled(const NavState& s) {
    return {!(s.bof && s.active), s.active && !s.bof, s.active && !s.eof, !(s.eof && s.active), s.insertOk,
            s.deleteOk && s.active, s.editOk, s.modified, s.active, s.modified && s.active};
}

NavLayout layoutNavigator(std::uint16_t visible, int width, int height, bool aligned) {
    NavLayout out;
    int count = 0;
    for (int i = 0; i < kNavButtons; ++i) count += (visible >> i) & 1;
    // Keeps the division below from dividing by zero when nothing is visible.
    if (count == 0) count = 1;
    int w = std::max(width, count * kNavMinWidth);
    int h = std::max(height, kNavMinHeight);
    out.buttonWidth = w / count;
    if (!aligned) w = count * out.buttonWidth;
    out.width = w;
    out.height = h;
    // Pixels left over by the integer division, zero unless aligned kept the full width. They are
    // spread evenly: width 103 with 4 buttons gives 25 each and 3 over, counter starts at 2, and
    // the widths come out as 26, 25, 26, 26.
    int space = w - count * out.buttonWidth;
    int counter = count / 2;
    int x = 0;
    for (int i = 0; i < kNavButtons; ++i) {
        if ((visible >> i) & 1) {
            int bw = out.buttonWidth;
            if (space > 0) {
                counter -= space;
                if (counter < 0) {
                    counter += count;
                    ++bw;
                }
            }
            out.buttons[static_cast<std::size_t>(i)] = {x, 0, bw, h};
            x += bw;
        } else {
            // Hidden buttons are parked past the right edge and do not advance x.
            out.buttons[static_cast<std::size_t>(i)] = {w + 1, 0, out.buttonWidth, h};
        }
    }
    return out;
}

// With visible 943, moving left from 5 passes hidden 4 and lands on 3. The walk ends at 0 even if
// that button is hidden.
int navFocusLeft(std::uint16_t visible, int focused) {
    int n = focused;
    do {
        if (n > 0) --n;
    } while (n > 0 && !((visible >> n) & 1));
    return n;
}

int navFocusRight(std::uint16_t visible, int focused) {
    int n = focused;
    do {
        if (n < kNavButtons - 1) ++n;
    } while (n < kNavButtons - 1 && !((visible >> n) & 1));
    return n;
}

int navButtonForTrap(std::int32_t trap) {
    switch (trap) {
        case 3: return static_cast<int>(NavBtn::nbCancel);
        case 4: return static_cast<int>(NavBtn::nbDelete);
        case 5: return static_cast<int>(NavBtn::nbFirst);
        case 6: return static_cast<int>(NavBtn::nbLast);
        case 7: return static_cast<int>(NavBtn::nbPrior);
        case 8: return static_cast<int>(NavBtn::nbNext);
        case 10: return static_cast<int>(NavBtn::nbPost);
        case 16: return static_cast<int>(NavBtn::nbEdit);
        default: return -1;
    }
}

std::string_view navDefaultHint(int button) {
    static constexpr std::string_view hints[kNavButtons] = {"First record", "Prior record", "Next record", "Last record",
                                                            "Add record",   "Delete record", "Edit record", "Save record",
                                                            "Clear record", "Refresh data"};
    return button >= 0 && button < kNavButtons ? hints[button] : std::string_view{};
}

std::array<std::string, kNavButtons> navHints(const std::vector<std::string>& hints) {
    std::array<std::string, kNavButtons> out;
    for (int i = 0; i < kNavButtons; ++i) out[static_cast<std::size_t>(i)] = std::string(navDefaultHint(i));
    // A short list leaves the remaining defaults in place, and entries past the last button are
    // ignored.
    for (std::size_t i = 0; i < hints.size() && i < static_cast<std::size_t>(kNavButtons); ++i)
        if (!hints[i].empty()) out[i] = hints[i];
    return out;
}

std::string navHintWithKey(int button, std::string_view hint) {
    static constexpr std::string_view keys[kNavButtons] = {" (F5)", " (F7)", " (F8)", " (F6)", "", " (F4)", " (F12)", " (F10)", " (F3)", ""};
    if (button < 0 || button >= kNavButtons) return std::string(hint);
    return std::string(hint) + std::string(keys[button]);
}

}  // namespace qv::ui
