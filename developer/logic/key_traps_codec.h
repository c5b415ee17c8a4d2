#pragma once
// The text of a control's KeyTraps property ("F1|LBL1|ESC|LBL2") as the rows of the key-traps
// editor, and back.

#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::dev {

struct KeyTrapRow {
    std::string trap;
    std::string label;
};

// One row per complete pair; a last trap name without a label is dropped. At least one
// (empty) row, as the editor always shows one.
std::vector<KeyTrapRow> decodeKeyTraps(std::string_view text);
// trap + "|" + label + "|" per row, then every trailing "|" removed; labels upper-cased.
std::string encodeKeyTraps(const std::vector<KeyTrapRow>& rows);

// The 112 trap names the editor offers, in its order.
const std::vector<std::string>& keyTrapNames();

}  // namespace qv::ui::dev
