/*
 * Builds a row of ten buttons and brings mouse clicks, held-button repeats, key traps and the
 * ClickBtn property together in BtnClick, which hands the button number to the form's callbacks.
 * The number is also the button's bit in the visible set and its place in the hint, layout and
 * enabled arrays, so these must keep one order. Keyboard focus belongs to the navigator as a
 * whole; focused_ says which button shows it. Changes of size or visibility go through relayout,
 * which waits until loading is over.
 */
#include "controls/widgets/navigator.h"

#include "controls/widgets/qt_bridge.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace qv::ui {

// The button refuses focus so that the arrow keys and Space reach the navigator. Both the mouse
// and click() end in the clicked signal, which leads to BtnClick.
TNavButton::TNavButton(TQELNavigator& owner, int index) : QAbstractButton(&owner), owner_(owner), index_(index) {
    setFocusPolicy(Qt::NoFocus);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { owner_.BtnClick(index_); });
}

void TNavButton::mousePressEvent(QMouseEvent* e) {
    // Tell the owner first, so that the focus mark has moved before the base class shows the
    // button as pressed.
    owner_.buttonPressed(index_);
    QAbstractButton::mousePressEvent(e);
    if (allowTimer() && e->button() == Qt::LeftButton) {
        if (!timer_) {
            timer_ = new QTimer(this);
            QObject::connect(timer_, &QTimer::timeout, this, [this] { repeatTick(); });
        }
        // A press waits 400 ms before the first repeat. Passing the interval here also undoes the
        // 100 ms that repeatTick left on the same timer.
        timer_->start(400);
    }
}

void TNavButton::mouseReleaseEvent(QMouseEvent* e) {
    if (timer_) timer_->stop();
    QAbstractButton::mouseReleaseEvent(e);
}

// Ticks after the first come every 100 ms. While the pointer is off the held button the timer runs
// on without clicking, so repeating resumes when it returns. If the action throws, the timer is
// stopped before the exception goes on, or the same failure would come again at the next tick.
void TNavButton::repeatTick() {
    if (!timer_) return;
    timer_->setInterval(100);
    if (isDown() && underMouse()) {
        try {
            owner_.BtnClick(index_);
        } catch (...) {
            timer_->stop();
            throw;
        }
    }
}

void TNavButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    // A flat navigator draws the raised face just for a button that is hovered or held.
    if (!owner_.flat() || underMouse() || isDown()) style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    // Simple glyphs: arrows, bars, plus, minus, pencil, tick, cross, circle.
    QRectF r = rect().adjusted(4, 4, -4, -4);
    if (isDown()) r.translate(1, 1);
    QColor ink = isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::ButtonText);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(ink);
    // h is half the shorter side of the inner area, so glyphs scale with the button: a 20 by 18
    // button leaves 12 by 10 inside the 4 pixel margins, which gives h = 5.
    const qreal cx = r.center().x(), cy = r.center().y(), h = std::min(r.width(), r.height()) / 2;
    // x is the tip of the arrow; its base lies 0.8 h to the right for a left arrow and to the left
    // for a right one.
    auto tri = [&](qreal x, bool left) {
        QPainterPath path;
        path.moveTo(x + (left ? h : -h) * 0.8, cy - h);
        path.lineTo(x, cy);
        path.lineTo(x + (left ? h : -h) * 0.8, cy + h);
        path.closeSubpath();
        p.drawPath(path);
    };
    // The cases follow the order of the VisibleButtons names, from 0 for nbFirst to 9 for
    // nbRefresh, which falls to the default circle.
    switch (index_) {
        case 0: p.drawLine(QPointF(cx - h, cy - h), QPointF(cx - h, cy + h)); tri(cx - h + 2, true); break;
        case 1: tri(cx - h / 2, true); break;
        case 2: tri(cx + h / 2, false); break;
        case 3: p.drawLine(QPointF(cx + h, cy - h), QPointF(cx + h, cy + h)); tri(cx + h - 2, false); break;
        case 4: p.drawLine(QPointF(cx - h, cy), QPointF(cx + h, cy)); p.drawLine(QPointF(cx, cy - h), QPointF(cx, cy + h)); break;
        case 5: p.drawLine(QPointF(cx - h, cy), QPointF(cx + h, cy)); break;
        case 6: p.drawLine(QPointF(cx - h, cy + h), QPointF(cx + h, cy - h)); break;
        case 7: p.drawLine(QPointF(cx - h, cy), QPointF(cx - h / 3, cy + h)); p.drawLine(QPointF(cx - h / 3, cy + h), QPointF(cx + h, cy - h)); break;
        case 8: p.drawLine(QPointF(cx - h, cy - h), QPointF(cx + h, cy + h)); p.drawLine(QPointF(cx - h, cy + h), QPointF(cx + h, cy - h)); break;
        default: p.setBrush(Qt::NoBrush); p.drawEllipse(QPointF(cx, cy), h, h); break;
    }
    // The focus is held by the navigator, so the button asks its owner whether to draw the frame.
    if (owner_.hasFocus() && owner_.FocusedButton() == index_) {
        QStyleOptionFocusRect f;
        f.initFrom(this);
        f.rect = rect().adjusted(3, 3, -3, -3);
        if (isDown()) f.rect.translate(1, 1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, &p, this);
    }
}

// The button array must be full before applyHints and relayout, which walk through all ten
// entries. The buttons are children of the navigator, so Qt deletes them with it.
TQELNavigator::TQELNavigator(QWidget* parent, std::uint16_t visible) : QWidget(parent), visible_(visible) {
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < kNavButtons; ++i) {
        auto* b = new TNavButton(*this, i);
        b->resize(kNavMinWidth, kNavMinHeight);
        b->setVisible((visible_ >> i) & 1);
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    applyHints();
    resize(241, 25);
    relayout();
}

// Bit i shows button i, so 0x005 shows buttons 0 and 2; bits above the tenth are dropped by the
// mask. During loading just the flags change, and loaded() does the layout.
void TQELNavigator::SetVisible(std::uint16_t set) {
    visible_ = set & 0x3FF;
    for (int i = 0; i < kNavButtons; ++i) button(i)->setVisible((visible_ >> i) & 1);
    if (!loading()) relayout();
}

void TQELNavigator::SetFlat(bool on) {
    flat_ = on;
    for (auto* b : buttons_) b->update();
}

void TQELNavigator::setAligned(bool on) {
    aligned_ = on;
    relayout();
}

void TQELNavigator::setHints(std::vector<std::string> h) {
    hints_ = std::move(h);
    applyHints();
}

// An empty list is filled with the default hints and stays filled, so hints() then returns the
// defaults. Setting an empty list is therefore the way back to them.
void TQELNavigator::applyHints() {
    if (hints_.empty())
        for (int i = 0; i < kNavButtons; ++i) hints_.emplace_back(navDefaultHint(i));
    auto all = navHints(hints_);
    for (int i = 0; i < kNavButtons; ++i) button(i)->setToolTip(toQt(all[static_cast<std::size_t>(i)]));
}

// Extends the tool tips as they stand, so it belongs after applyHints, which overwrites them with
// texts that lack the keys.
void TQELNavigator::applyKeyHints() {
    if (!StdKeyTraps) return;
    for (int i = 0; i < kNavButtons; ++i)
        button(i)->setToolTip(toQt(navHintWithKey(i, fromQt(button(i)->toolTip()))));
}

void TQELNavigator::loaded() {
    applyHints();
    relayout();
}

void TQELNavigator::relayout() {
    // The resize below can come straight back here through resizeEvent; the flag stops that inner
    // call from starting a second layout.
    if (relayouting_ || loading()) return;
    relayouting_ = true;
    NavLayout l = layoutNavigator(visible_, width(), height(), aligned_);
    buttonWidth_ = l.buttonWidth;
    for (int i = 0; i < kNavButtons; ++i) {
        const NavRect& r = l.buttons[static_cast<std::size_t>(i)];
        button(i)->setGeometry(r.x, r.y, r.w, r.h);
    }
    // The layout may settle on another size than it was given, and the widget then takes that
    // size. The comparison avoids a needless resize.
    if (l.width != width() || l.height != height()) resize(l.width, l.height);
    relayouting_ = false;
}

void TQELNavigator::resizeEvent(QResizeEvent*) { relayout(); }

// BeforeAction runs to its end before OnClick starts, and either may be unset. An exception from
// the first keeps the second from running.
void TQELNavigator::BtnClick(int i) {
    if (BeforeAction) BeforeAction(*this, i);
    if (OnClick) OnClick(*this, i);
}

// A negative index means that the trap belongs to no button. The key of a hidden button does
// nothing.
void TQELNavigator::KeyTrapBtnClick(std::int32_t trap) {
    int i = navButtonForTrap(trap);
    if (i >= 0 && ((visible_ >> i) & 1)) BtnClick(i);
}

void TQELNavigator::SetTraverseBtns(bool bof, bool eof, bool active, bool modified, bool deleteOk, bool insertOk, bool editOk) {
    auto on = navEnabled({bof, eof, active, modified, deleteOk, insertOk, editOk});
    for (int i = 0; i < kNavButtons; ++i) button(i)->setEnabled(on[static_cast<std::size_t>(i)]);
}

void TQELNavigator::DisableAll() {
    for (auto* b : buttons_) b->setEnabled(false);
}

// Without an attached grid neither the flag nor the enabled state changes, so the grid must be
// attached first. The grid is held by a QPointer, which turns null when the grid is destroyed.
// Disabling the navigator greys its buttons but keeps the states set one by one, which show again
// when it is enabled.
void TQELNavigator::SetAttachGridActive(bool on) {
    if (!attachGrid_) return;
    attachGridActive_ = on;
    setEnabled(on);
}

// The range is checked on the 64-bit value, before the cast could cut it down to a valid number.
// click() does nothing on a disabled button.
void TQELNavigator::DoClickBtn(std::int64_t n) {
    if (n >= 0 && n < kNavButtons) button(static_cast<int>(n))->click();
}

// The pressed button becomes the focused one even when the navigator takes no focus. If it already
// has the focus, the old and new buttons are repainted here; otherwise setFocus leads to
// focusInEvent, which repaints the new one.
void TQELNavigator::buttonPressed(int i) {
    int old = focused_;
    focused_ = i;
    if (focusPolicy() & Qt::TabFocus) {
        if (hasFocus()) {
            button(old)->update();
            button(i)->update();
        } else {
            setFocus(Qt::MouseFocusReason);
        }
    }
}

void TQELNavigator::keyPressEvent(QKeyEvent* e) {
    int old = focused_;
    switch (e->key()) {
        case Qt::Key_Left: focused_ = navFocusLeft(visible_, focused_); break;
        case Qt::Key_Right: focused_ = navFocusRight(visible_, focused_); break;
        case Qt::Key_Space:
            // Space is used up here even when the focused button is disabled, so it does not
            // travel on to the parent.
            if (button(focused_)->isEnabled()) button(focused_)->click();
            return;
        default: QWidget::keyPressEvent(e); return;
    }
    // Both are repainted, the old button to lose the focus frame and the new one to gain it.
    button(old)->update();
    button(focused_)->update();
}

void TQELNavigator::focusInEvent(QFocusEvent*) { button(focused_)->update(); }
void TQELNavigator::focusOutEvent(QFocusEvent*) { button(focused_)->update(); }

// One table is built on first use and shared by all navigators, which is why the accessors take
// the object as a parameter. The three helpers bind plain fields with no side effect; properties
// that must repaint, relayout or click go through their setters.
const PropertyTable& TQELNavigator::propertyTable() const {
    static const PropertyTable table = [] {
        PropertyTable t;
        TableBuilder<TQELNavigator> b(t);
        b.bitset("VisibleButtons", {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"},
                 [](const TQELNavigator& c) { return c.visibleButtons(); },
                 [](TQELNavigator& c, std::int64_t v) { c.SetVisible(static_cast<std::uint16_t>(v)); });
        auto integer = [&b](const char* name, std::int32_t TQELNavigator::*m) {
            b.integer(name, [m](const TQELNavigator& c) { return c.*m; },
                      [m](TQELNavigator& c, std::int64_t v) { c.*m = static_cast<std::int32_t>(v); });
        };
        auto boolean = [&b](const char* name, bool TQELNavigator::*m) {
            b.boolean(name, [m](const TQELNavigator& c) { return c.*m; }, [m](TQELNavigator& c, bool v) { c.*m = v; });
        };
        auto text = [&b](const char* name, std::string TQELNavigator::*m) {
            b.text(name, [m](const TQELNavigator& c) { return c.*m; }, [m](TQELNavigator& c, const std::string& v) { c.*m = v; });
        };
        integer("UseFile", &TQELNavigator::UseFile);
        integer("UseKeyNum", &TQELNavigator::UseKeyNum);
        b.boolean("Flat", [](const TQELNavigator& c) { return c.flat(); }, [](TQELNavigator& c, bool v) { c.SetFlat(v); });
        b.lines("Hints", [](const TQELNavigator& c) { return c.hints(); }, [](TQELNavigator& c, const std::vector<std::string>& v) { c.setHints(v); });
        boolean("ConfirmDelete", &TQELNavigator::ConfirmDelete);
        boolean("ConfirmSave", &TQELNavigator::ConfirmSave);
        boolean("ClearRecOnSave", &TQELNavigator::ClearRecOnSave);
        // TabStop has no field of its own: it is read from and written to the focus policy, which
        // buttonPressed also consults.
        b.boolean("TabStop", [](const TQELNavigator& c) { return (c.focusPolicy() & Qt::TabFocus) != 0; },
                  [](TQELNavigator& c, bool v) { c.setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus); });
        text("AttachGrid", &TQELNavigator::AttachGridName);
        b.boolean("AttachGridActive", [](const TQELNavigator& c) { return c.attachGridActive(); },
                  [](TQELNavigator& c, bool v) { c.SetAttachGridActive(v); });
        text("AfterActionFocus", &TQELNavigator::AfterActionFocus);
        boolean("StdKeyTraps", &TQELNavigator::StdKeyTraps);
        text("ConfirmDeleteMsg", &TQELNavigator::ConfirmDeleteMsg);
        text("ConfirmSaveMsg", &TQELNavigator::ConfirmSaveMsg);
        // Writing this property presses the button with that number; reading it gives 0, as there
        // is no state behind it.
        b.integer("ClickBtn", [](const TQELNavigator&) { return 0; }, [](TQELNavigator& c, std::int64_t v) { c.DoClickBtn(v); });
        integer("DelPrgLoc", &TQELNavigator::DelPrgLoc);
        integer("SavePrgLoc", &TQELNavigator::SavePrgLoc);
        integer("ChangePrgLoc", &TQELNavigator::ChangePrgLoc);
        integer("CancelPrgLoc", &TQELNavigator::CancelPrgLoc);
        integer("RefreshPrgLoc", &TQELNavigator::RefreshPrgLoc);
        integer("EditPrgLoc", &TQELNavigator::EditPrgLoc);
        integer("AfterChgPrgLoc", &TQELNavigator::AfterChgPrgLoc);
        return t;
    }();
    return table;
}

}  // namespace qv::ui
