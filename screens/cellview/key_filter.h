#pragma once
// The application's key filter while an old-style program runs: Qt key events become the
// platform's virtual key codes and shift sets, go through the base form's key rules, and the
// answer is written into the current program's key fields.

#include <cstdint>

class QKeyEvent;
class QWidget;

namespace qv::ui::cellview {

struct VirtualKey {
    std::int32_t key = 0;       // 0: a key the programs never see
    std::uint8_t shift = 0;
};
VirtualKey virtualKey(const QKeyEvent& e);

// Filters the application's key events aimed at the base form's widgets.
void installKeyFilter(QWidget& baseForm);

}  // namespace qv::ui::cellview
