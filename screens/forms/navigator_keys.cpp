/*
 * Turns key presses that reach a form's window into clicks on the form's active navigator. One
 * filter object sits on the window and looks the form up again for each key press, so it holds no
 * form pointer that could go stale.
 */
#include "screens/forms/navigator_keys.h"

#include "controls/widgets/navigator.h"
#include "controls/widgets/qt_bridge.h"
#include "core/program/live_programs.h"
#include "core/traps/key_traps.h"
#include "core/traps/trap_operations.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/qel_form.h"

#include <QKeyEvent>

namespace qv::ui {

namespace {

// Sees the keys the focused control leaves to its window (they travel up to it).
class NavigatorKeys final : public QObject {
public:
    explicit NavigatorKeys(QObject* window) : QObject(window) { setObjectName("NavigatorKeys"); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The window's form, while it has one.
        TQELForm* form = e->type() == QEvent::KeyPress ? formOfWindow(parent()) : nullptr;
        if (!form || !form->StdNavKeyTraps || !form->ActiveNavigator) return QObject::eventFilter(watched, e);
        auto& k = static_cast<QKeyEvent&>(*e);
        const std::int32_t trap = core::GetTrapNum(virtualKey(k), shiftSet(k.modifiers()));
        core::TPrgData* prg = form->LocalPrgData;
        // The order matters: the program is checked for null and for being live before
        // ChkTrapDefault dereferences it.
        if (navButtonForTrap(trap) < 0 || !prg || !core::isLiveProgram(prg) || !core::ChkTrapDefault(*prg, trap))
            return QObject::eventFilter(watched, e);
        auto* holder = dynamic_cast<HolderComponent*>(form->ActiveNavigator);
        auto* nav = holder ? dynamic_cast<TQELNavigator*>(holder->holder()) : nullptr;
        if (!nav) return QObject::eventFilter(watched, e);
        nav->KeyTrapBtnClick(trap);
        // True ends the key's handling here.
        return true;
    }
};

}  // namespace

void installNavigatorKeys(TQELForm& form) {
    QWidget* window = form.window();
    // The object name identifies a filter installed earlier, so a key is never handled twice.
    if (!window || window->findChild<NavigatorKeys*>("NavigatorKeys", Qt::FindDirectChildrenOnly)) return;
    // The window is the filter's parent and deletes it.
    window->installEventFilter(new NavigatorKeys(window));
}

}  // namespace qv::ui
