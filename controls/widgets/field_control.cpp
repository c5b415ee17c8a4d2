/*
 * Turns Qt's focus, key and mouse events into the form's idea of a control being entered, left and
 * edited. focusIn and focusOut filter the focus changes and call enter and leave, which swap the
 * entry colours and font and run the form's handlers. If OnExit calls keepFocus, the control stays
 * entered, and a pointer shared by all controls makes the others ignore the focus on its way back.
 * Keys are decided by the core and carried out here, while mouse events are posted to the form.
 */
#include "controls/widgets/field_control.h"

#include "controls/widgets/qt_bridge.h"
#include "core/traps/key_traps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qv::ui {

void FieldControl::SetFSGridPtr(QWidget* grid) { core_.FSGridPtr = grid ? handleFor(grid) : 0; }

platform::WindowHandle FieldControl::trapTarget() const { return formHandleFor(&widget_); }

namespace {
// The control whose refused exit is taking the focus back.
QPointer<QWidget>& returningTo() {
    // One pointer serves all controls, since each must know whether the arriving focus is meant
    // for another. As a QPointer it clears itself when the widget is destroyed.
    static QPointer<QWidget> w;
    return w;
}
}  // namespace

void FieldControl::focusIn(Qt::FocusReason reason) {
    noteFocusIn(reason);
    if (QWidget* back = returningTo()) {
        // inside_ stays false here, so the focusOut that follows does nothing either, and neither
        // OnEnter nor OnExit runs for this control.
        if (back != &widget_) return;   // only passing through
        returningTo() = nullptr;
        // Back for another try: the refused text is selected, to be typed over.
        selectWholeText();
    }
    // Still set after a pop-up or a refused exit. Entering again would replace valueAtEntry_ and
    // save the entry colours as if they were the normal ones.
    if (inside_) return;
    inside_ = true;
    enter();
}

void FieldControl::focusOut(Qt::FocusReason reason) {
    // The menu bar's keyboard mode borrows the focus as a menu does; the control stays entered.
    if (!inside_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
        return;
    // Cleared before leave, because a refused exit sets it again there.
    inside_ = false;
    leave();
}

void FieldControl::enter() {
    entering();
    if (OnEnter) OnEnter();
    if (!core_.EntryUseDflt) {
        savedPalette_ = widget_.palette();
        savedFont_ = widget_.font();
        swapped_ = true;
        QPalette p = widget_.palette();
        p.setColor(QPalette::Base, toQColor(core_.EntryBGColor));
        p.setColor(QPalette::Window, toQColor(core_.EntryBGColor));
        p.setColor(QPalette::Text, toQColor(core_.EntryFont.color));
        widget_.setPalette(p);
        widget_.setFont(toQFont(core_.EntryFont));
    }
    // After the form's enter handling, so a default put in on entry is no change.
    valueAtEntry_ = entryValue();
    // Not reset on leaving, so FldModified still compares with the value of the last entry once
    // the control has been left. Before the first entry it answers false.
    entered_ = true;
}

void FieldControl::leave() {
    leaving();
    // Cleared first, so that only a keepFocus call made during this OnExit counts as a refusal.
    keptFocus_ = false;
    QPointer<QWidget> self(&widget_);
    if (OnExit) OnExit();
    // The handler may destroy the widget, and a FieldWidget holds this object as a base, so no
    // member may be touched after that.
    if (!self) return;
    if (keptFocus_) {
        // Still entered: the class shows its value for editing again.
        keptFocus_ = false;
        inside_ = true;
        entering();
        return;
    }
    // Tests what enter did rather than EntryUseDflt, which may have changed since.
    if (swapped_) {
        widget_.setPalette(savedPalette_);
        widget_.setFont(savedFont_);
        swapped_ = false;
    }
}

void FieldControl::keepFocus() {
    keptFocus_ = true;
    returningTo() = &widget_;
    QPointer<QWidget> target(&widget_);
    // After the focus change in progress has finished.
    QTimer::singleShot(0, &widget_, [target] {
        // When the focus is taken at once, focusIn runs inside this call, clears returningTo and
        // selects the text.
        if (target) target->setFocus(Qt::OtherFocusReason);
        // A control that cannot take the focus back must not hold every other one out.
        if (returningTo() == target) returningTo() = nullptr;
    });
}

// Qt owns and deletes a posted event. It is delivered after the current handler returns, so the
// Tab doesn't run inside the key being handled.
void FieldControl::postTab() {
    QApplication::postEvent(&widget_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

bool FieldControl::keyDown(QKeyEvent& event) {
    KeyDecision d = core_.keyDown(virtualKey(event), shiftSet(event.modifiers()), steps_);
    switch (d.action) {
        // The event is left unaccepted for the caller to pass on; every other action consumes the
        // key.
        case KeyAction::Platform: return false;
        case KeyAction::MarkEnter: core_.DoMarkEnter(core_.FSGridPtr); break;
        case KeyAction::Tab: postTab(); break;
        case KeyAction::GridKey: postTo(core_.FSGridPtr, msg::GridKey, d.value, 0); break;
        case KeyAction::Trap: postTo(trapTarget(), msg::Trap, d.value, 0); break;
        case KeyAction::Hint:
            platform::host().showMessage({std::string(kTrapHintCaption), core_.KeyTrapHint, platform::MsgButtons::Ok,
                                          platform::MsgIcon::Information, false});
            break;
    }
    event.accept();
    return true;
}

// Only reports, and returns false so that the widget still handles the event. A button other than
// left or right leaves m at 0 and posts nothing. A double click is posted as another button down.
bool FieldControl::mouse(QMouseEvent& event) {
    std::uint32_t m = 0;
    switch (event.type()) {
        case QEvent::MouseMove: m = msg::MouseMove; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m = event.button() == Qt::RightButton ? msg::RightDown : event.button() == Qt::LeftButton ? msg::LeftDown : 0;
            break;
        case QEvent::MouseButtonRelease:
            m = event.button() == Qt::RightButton ? msg::RightUp : event.button() == Qt::LeftButton ? msg::LeftUp : 0;
            break;
        default: break;
    }
    if (m) {
        // The form gets screen coordinates: a press at (5,7) in a control whose corner is at
        // (200,100) is sent as 205, 107.
        QPoint screen = widget_.mapToGlobal(event.position().toPoint());
        postTo(formHandleFor(&widget_), m, screen.x(), screen.y());
    }
    return false;
}

bool FieldControl::activatingClick(QMouseEvent& event) {
    if (event.type() != QEvent::MouseButtonPress) return false;
    // When Qt gives the focus before the press, hasFocus() is already true and only focusByMouse_
    // shows that this press brought it. The flag is then cleared, so the next press goes through
    // to the widget.
    const bool activating = focusByMouse_ || !widget_.hasFocus();
    focusByMouse_ = false;
    if (!mouseActivation || !activating) return false;
    if (!widget_.hasFocus()) widget_.setFocus(Qt::MouseFocusReason);
    event.accept();
    return true;
}

void FieldControl::selectWholeText() {
    auto* edit = qobject_cast<QLineEdit*>(&widget_);
    if (AutoSelect && edit && !edit->hasSelectedText()) edit->selectAll();
}

void addAutoSelectRow(PropertyTable& table) {
    TableBuilder<FieldControl> b(table);
    b.boolean("AutoSelect", [](const FieldControl& c) { return c.AutoSelect; }, [](FieldControl& c, bool v) { c.AutoSelect = v; });
}

void addFieldControlRows(PropertyTable& table, CommonRows rows) {
    // The cast is unchecked, so these rows may be used only with holders that are FieldControls.
    addFieldRows(table, [](PropertyHolder& h) -> FieldCore& { return static_cast<FieldControl&>(h).core(); }, rows);
    TableBuilder<FieldControl> b(table);
    // Computed from the value at entry, so writing the property has no effect.
    b.boolean("FldModified", [](const FieldControl& c) { return c.FldModified(); }, [](FieldControl&, bool) {});
    b.boolean("Enabled", [](const FieldControl& c) { return c.widget().isEnabled(); }, [](FieldControl& c, bool v) { c.widget().setEnabled(v); });
    // Asks relative to the parent, so a control on a form not yet shown still reports its own
    // setting.
    b.boolean("Visible", [](const FieldControl& c) { return c.widget().isVisibleTo(c.widget().parentWidget()); },
              [](FieldControl& c, bool v) { c.widget().setVisible(v); });
    b.text("Hint", [](const FieldControl& c) { return fromQt(c.widget().toolTip()); }, [](FieldControl& c, const std::string& v) { c.widget().setToolTip(toQt(v)); });
    // Without a tab stop the control can still be focused by a click.
    b.boolean("TabStop", [](const FieldControl& c) { return c.widget().focusPolicy() & Qt::TabFocus; },
              [](FieldControl& c, bool v) { c.widget().setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus); });
}

}  // namespace qv::ui
