/*
 * Paints a push button by hand in a face and a caption colour, both of which can change while the
 * mouse is over it. The enter and leave handlers set inside_, faceColor and captionColor turn it
 * into the colours in force, and paintEvent asks them on each paint, so a hover needs only a
 * repaint. The property table at the end gives access by name to the same fields and to some of
 * the Qt button's own settings.
 */
#include "controls/widgets/colour_button.h"

#include "controls/widgets/qt_bridge.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace qv::ui {

TClrButton::TClrButton(QWidget* parent) : QPushButton(parent) { setAttribute(Qt::WA_Hover); }

void TClrButton::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    update();
}

// The hot colours are drawn, never stored: the designed face colour survives a hover.
TColor TClrButton::faceColor() const { return HotButton && inside_ ? HotColor : color_; }
// With the default fields the caption is HighlightText on a Highlight face under the mouse, and
// Black on color_ elsewhere. With HotButton off the mouse changes neither.
TColor TClrButton::captionColor() const {
    if (!HotButton) return FontColorOut;
    return inside_ ? FontColorIn : FontColorOut;
}

// The handler runs before inside_ changes, so mouseInside() still gives the state before the
// crossing while it runs; leaveEvent keeps the same order.
void TClrButton::enterEvent(QEnterEvent* e) {
    if (OnMouseOver) OnMouseOver();
    inside_ = true;
    if (HotButton) update();
    QPushButton::enterEvent(e);
}

void TClrButton::leaveEvent(QEvent* e) {
    if (OnMouseOut) OnMouseOut();
    inside_ = false;
    if (HotButton) update();
    QPushButton::leaveEvent(e);
}

void TClrButton::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click is one more press.
    QMouseEvent press(QEvent::MouseButtonPress, e->position(), e->globalPosition(), e->button(), e->buttons(), e->modifiers());
    mousePressEvent(&press);
}

// r shrinks as each border is drawn, and what is left is the face. A focused, raised button of 75
// by 25 has its frame on the outermost pixel, the edge on the next two, and the face filled from
// (3,3) to (71,21).
void TClrButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    const bool down = isDown();
    const bool focused = hasFocus();
    const QColor face = toQColor(faceColor());
    const QColor frame = toQColor(clr::WindowFrame);
    if (focused || isDefault()) {
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more each way than the rectangle's size,
        // hence the -1 at the right and bottom.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (down) {
        p.setPen(toQColor(clr::BtnShadow));
        p.setBrush(face);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    } else {
        // A raised edge: light top and left, dark bottom and right, two pixels.
        const QPalette& pal = palette();
        p.setPen(pal.color(QPalette::Light));
        // The light lines stop one pixel short, which leaves the top right and bottom left corners
        // to the shadow.
        p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
        p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
        p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));
        r.adjust(2, 2, -2, -2);
        p.fillRect(r, face);
    }
    // Every border takes the same amount from all four sides, so the caption keeps its centre in
    // each state and a press moves it by exactly one pixel.
    QRect text = focused ? rect().adjusted(1, 1, -1, -1) : r;
    if (down) text.translate(1, 1);
    p.setFont(font());
    p.setPen(isEnabled() ? toQColor(captionColor()) : palette().color(QPalette::Disabled, QPalette::ButtonText));
    // The qualified name is needed because the local rectangle text hides the inherited method.
    p.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, QPushButton::text());
    if (focused) {
        QStyleOptionFocusRect f;
        f.initFrom(this);
        // Must follow initFrom, which sets the rectangle to the whole widget.
        f.rect = rect().adjusted(4, 4, -4, -4);
        f.backgroundColor = face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, &p, this);
    }
}

const PropertyTable& TClrButton::propertyTable() const {
    // Built on the first call and shared by every button, so the accessors take the button as an
    // argument and hold none.
    static const PropertyTable table = [] {
        PropertyTable t;
        TableBuilder<TClrButton> b(t);
        b.color("Color", [](const TClrButton& c) { return c.color(); }, [](TClrButton& c, std::int64_t v) { c.SetColor(static_cast<TColor>(v)); });
        b.boolean("HotButton", [](const TClrButton& c) { return c.HotButton; }, [](TClrButton& c, bool v) { c.HotButton = v; });
        auto colour = [&b](const char* name, TColor TClrButton::*m) {
            // The accessors live on in the table, so they copy m; b is referred to only while the
            // table is built.
            b.color(name, [m](const TClrButton& c) { return c.*m; }, [m](TClrButton& c, std::int64_t v) {
                c.*m = static_cast<TColor>(v);
                c.update();
            });
        };
        colour("HotColor", &TClrButton::HotColor);
        colour("HotColorOut", &TClrButton::HotColorOut);
        colour("FontColorIn", &TClrButton::FontColorIn);
        colour("FontColorOut", &TClrButton::FontColorOut);
        b.integer("PrePrgLoc", [](const TClrButton& c) { return c.PrePrgLoc; }, [](TClrButton& c, std::int64_t v) { c.PrePrgLoc = static_cast<std::int32_t>(v); });
        b.integer("PostPrgLoc", [](const TClrButton& c) { return c.PostPrgLoc; }, [](TClrButton& c, std::int64_t v) { c.PostPrgLoc = static_cast<std::int32_t>(v); });
        b.text("Caption", [](const TClrButton& c) { return fromQt(c.text()); }, [](TClrButton& c, const std::string& v) {
            // The class library's '&' marks the mnemonic, as Qt's does.
            c.setText(toQt(v));
        });
        b.boolean("Default", [](const TClrButton& c) { return c.isDefault(); }, [](TClrButton& c, bool v) { c.setDefault(v); });
        // Kept as a dynamic Qt property; one that was never set reads as false.
        b.boolean("Cancel", [](const TClrButton& c) { return c.property("qvCancel").toBool(); },
                  [](TClrButton& c, bool v) { c.setProperty("qvCancel", v); });
        b.integer("ModalResult", [](const TClrButton& c) { return c.ModalResult; }, [](TClrButton& c, std::int64_t v) { c.ModalResult = static_cast<int>(v); });
        b.boolean("Enabled", [](const TClrButton& c) { return c.isEnabled(); }, [](TClrButton& c, bool v) { c.setEnabled(v); });
        return t;
    }();
    return table;
}

}  // namespace qv::ui
