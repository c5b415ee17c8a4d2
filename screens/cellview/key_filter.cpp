/*
 * Turns Qt key presses aimed at the base form or its child widgets into virtual key codes and
 * hands them to the running old-style program. An application-wide event filter checks the target
 * and the current program, translates the key with virtualKey, and passes code, shift set and
 * CP1252 character to deliverKey. The answer of deliverKey decides whether the widget still sees
 * the event. A paste shortcut also sends clipboard text to the program.
 */
#include "screens/cellview/key_filter.h"

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/shared/function_keys.h"
#include "core/traps/trap_operations.h"
#include "platform/codepage/codepage.h"
#include "screens/oldstyle/screen_input.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace qv::ui::cellview {

VirtualKey virtualKey(const QKeyEvent& e) {
    VirtualKey v;
    const Qt::KeyboardModifiers m = e.modifiers();
    if (m & Qt::ShiftModifier) v.shift |= core::ssShift;
    if (m & Qt::AltModifier) v.shift |= core::ssAlt;
    if (m & Qt::ControlModifier) v.shift |= core::ssCtrl;
    const int k = e.key();
    const bool keypad = m & Qt::KeypadModifier;
    // The keypad tests come first because Qt gives keypad and top-row digits the same key value
    // and tells them apart by the modifier: keypad 5 becomes 96 + 5 = 101, top-row 5 becomes 48 +
    // 5 = 53.
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9) v.key = 96 + (k - Qt::Key_0);
    else if (keypad && k == Qt::Key_Asterisk) v.key = 106;
    else if (keypad && k == Qt::Key_Plus) v.key = 107;
    else if (keypad && k == Qt::Key_Minus) v.key = 109;
    else if (keypad && k == Qt::Key_Period) v.key = 110;
    else if (keypad && k == Qt::Key_Slash) v.key = 111;
    else if (k >= Qt::Key_A && k <= Qt::Key_Z) v.key = 'A' + (k - Qt::Key_A);
    else if (k >= Qt::Key_0 && k <= Qt::Key_9) v.key = '0' + (k - Qt::Key_0);
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F12) v.key = 112 + (k - Qt::Key_F1);
    else {
        switch (k) {
        case Qt::Key_Backspace: v.key = 8; break;
        // Qt reports Shift+Tab as Backtab; both give 9, and the shift bit set above tells them
        // apart.
        case Qt::Key_Tab: case Qt::Key_Backtab: v.key = 9; break;
        case Qt::Key_Return: case Qt::Key_Enter: v.key = 13; break;
        case Qt::Key_Shift: v.key = 16; break;
        case Qt::Key_Control: v.key = 17; break;
        case Qt::Key_Alt: v.key = 18; break;
        case Qt::Key_Pause: v.key = 19; break;
        case Qt::Key_CapsLock: v.key = 20; break;
        case Qt::Key_Escape: v.key = 27; break;
        case Qt::Key_Space: v.key = 32; break;
        case Qt::Key_PageUp: v.key = 33; break;
        case Qt::Key_PageDown: v.key = 34; break;
        case Qt::Key_End: v.key = 35; break;
        case Qt::Key_Home: v.key = 36; break;
        case Qt::Key_Left: v.key = 37; break;
        case Qt::Key_Up: v.key = 38; break;
        case Qt::Key_Right: v.key = 39; break;
        case Qt::Key_Down: v.key = 40; break;
        case Qt::Key_Insert: v.key = 45; break;
        case Qt::Key_Delete: v.key = 46; break;
        default: break;
        }
    }
    return v;
}

namespace {

class KeyFilter final : public QObject {
public:
    // The form is also the QObject parent, so the filter is deleted with it.
    explicit KeyFilter(QWidget& form) : QObject(&form), form_(&form) {}

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !form_) return false;
        auto* w = qobject_cast<QWidget*>(target);
        if (!w || (w != form_ && !form_->isAncestorOf(w))) return false;
        core::TPrgData* prg = core::PrgData;
        if (!prg || prg->WinPrg) return false;
        const auto& ke = static_cast<const QKeyEvent&>(*e);
        const VirtualKey v = virtualKey(ke);
        if (v.key == 0) return false;
        // Stays 0 for a key without text and for a character that CP1252 lacks.
        std::uint16_t character = 0;
        if (!ke.text().isEmpty()) {
            const char32_t u = ke.text().at(0).unicode();
            character = platform::unicodeToCp1252(u).value_or(0);
        }
        // Remembered before delivery, so that a trap raised by this very key holds back the paste
        // while one that was already waiting does not.
        const bool trapWaiting = prg->TrapWaiting;
        const bool taken = oldstyle::deliverKey(*prg, v.key, v.shift, character);
        // The paste keys paste the clipboard into the field being entered, unless a trap took them.
        if (ke.matches(QKeySequence::Paste) && core::PrgData == prg && !(prg->TrapWaiting && !trapWaiting)) {
            // Just the first line is pasted, without its carriage return: "ab\r\ncd" gives "ab".
            const QString text = QGuiApplication::clipboard()->text().split('\n').value(0).remove('\r');
            if (!text.isEmpty()) oldstyle::pasteText(*prg, platform::utf8ToCp1252(text.toStdString()));
        }
        // True stops the event here, so the widget does not handle the same key a second time.
        return taken;
    }

private:
    QPointer<QWidget> form_;
};

}  // namespace

void installKeyFilter(QWidget& baseForm) { qApp->installEventFilter(new KeyFilter(baseForm)); }

}  // namespace qv::ui::cellview
