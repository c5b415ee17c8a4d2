/*
 * Turns mouse activity on a form into the program's trap routines. An application-wide event
 * filter translates presses, releases and moves on the form's own area into the message numbers
 * controls use, and runFormMouseTrap maps such a message to its trap, records the position and
 * posts the routine. The routine therefore runs later, from the form's message, not inside the
 * mouse event.
 */
#include "screens/forms/form_mouse_traps.h"

#include "controls/editcore/field_core.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/traps/trap_operations.h"
#include "library/functions/system/last_mouse.h"
#include "screens/forms/application_filter.h"
#include "screens/forms/qel_form.h"

#include <QMouseEvent>

namespace qv::ui {

bool runFormMouseTrap(TQELForm& form, std::uint32_t message, QPoint client) {
    // 2104 to 2108 in order: MOUSE_MOV, MOUSE_LBD, MOUSE_RBD, MOUSE_LBU, MOUSE_RBU.
    static constexpr std::int32_t kMouseTraps[] = {121, 122, 124, 123, 125};
    // Keeps the table index within 0 to 4; message 2106, for example, gives index 2 and so trap
    // 124.
    if (message < msg::MouseMove || message > msg::MouseMove + 4) return false;
    core::TPrgData* prg = form.PrgDataHldr;
    if (!prg || !core::isLiveProgram(prg)) return false;
    const core::TTrap t = core::GetTrap(*prg, kMouseTraps[message - msg::MouseMove]);
    if (t.Status != core::TTrapStatus::tsGosub || t.LblLoc < 0) return false;
    // Stored before the post, so the routine finds it. There is one position per program: another
    // trapped message arriving before the routine runs replaces it.
    lang::LastMouse& mouse = lang::lastMouse(*prg);
    mouse.x = client.x();
    mouse.y = client.y();
    // The routine goes to the program's current form, which need not be the one under the mouse;
    // that one serves when there is no current form.
    auto* current = dynamic_cast<TQELForm*>(prg->WinForm);
    (current ? current : &form)->post(kMsgDoRunRtn, t.LblLoc, 0);
    return true;
}

namespace {

// Only the form's own area: a control's mouse comes as its messages. A press a child leaves
// (a label's) reaches the form as a user's would.
class FormMouseTraps final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        TQELForm* form = w ? formOfWindow(w->window()) : nullptr;
        if (!form || w != form->childHost()) return false;
        const auto& e = static_cast<const QMouseEvent&>(*event);
        std::uint32_t m = 0;
        // Moves are sorted out first because Qt reports no button for them. Other buttons leave m
        // at 0 and are ignored.
        if (type == QEvent::MouseMove) m = msg::MouseMove;
        else if (e.button() == Qt::LeftButton) m = type == QEvent::MouseButtonPress ? msg::LeftDown : msg::LeftUp;
        else if (e.button() == Qt::RightButton) m = type == QEvent::MouseButtonPress ? msg::RightDown : msg::RightUp;
        if (m) runFormMouseTrap(*form, m, e.position().toPoint());
        // The event goes on to the form whether or not a trap took it.
        return false;
    }
};

}  // namespace

void installFormMouseTraps() { installApplicationFilter<FormMouseTraps>(); }

}  // namespace qv::ui
