/*
 * Translates between Qt's types and the values the controls store: code page 1252 texts, virtual
 * keys, shift sets, colours and fonts, and posts messages to windows by handle. The conversions
 * keep no state; the handle functions share the window registry, where a widget gets its handle
 * when first asked for. formHandleFor walks up the parents to the form and leaves the handle to
 * handleFor. A handle of 0 means no window, and postTo drops such a message silently.
 */
#include "controls/widgets/qt_bridge.h"

#include "core/shared/function_keys.h"
#include "platform/codepage/codepage.h"
#include "platform/qt/window_registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace qv::ui {

QString toQt(std::string_view cp1252) { return QString::fromStdString(platform::cp1252ToUtf8(cp1252)); }
std::string fromQt(const QString& text) { return platform::utf8ToCp1252(text.toStdString()); }

// Digits and letters pass through because Qt numbers them by character code, which is also their
// virtual key: Key_A is 65 in both. Function keys count up from 112, so F5 gives 116.
std::int32_t virtualKey(int k) {
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;
    switch (k) {
        case Qt::Key_Backspace: return 8;
        // Qt reports Shift+Tab as Key_Backtab; both give 9, and the direction has to come from
        // shiftSet.
        case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
        case Qt::Key_Return: case Qt::Key_Enter: return 13;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        default: return 0;
    }
}

std::int32_t virtualKey(const QKeyEvent& event) { return virtualKey(event.key()); }

std::uint8_t shiftSet(Qt::KeyboardModifiers m) {
    std::uint8_t s = core::ssNone;
    if (m & Qt::ShiftModifier) s |= core::ssShift;
    if (m & Qt::AltModifier) s |= core::ssAlt;
    if (m & Qt::ControlModifier) s |= core::ssCtrl;
    return s;
}

QColor toQColor(TColor color) {
    auto v = static_cast<std::uint32_t>(color);
    // The high bit marks a system colour with its index in the low byte: 0x80000005 gives the
    // palette's Base. The palette is read at the call, so a colour already returned does not
    // follow a later change.
    if (v & 0x80000000u) {
        QPalette p = QApplication::palette();
        switch (v & 0xFF) {
            case 5: return p.color(QPalette::Base);
            case 6: return p.color(QPalette::WindowText);
            case 8: return p.color(QPalette::Text);
            case 13: return p.color(QPalette::Highlight);
            case 14: return p.color(QPalette::HighlightedText);
            case 15: return p.color(QPalette::Button);
            case 16: return p.color(QPalette::Dark);
            case 18: return p.color(QPalette::ButtonText);
            default: return p.color(QPalette::Window);
        }
    }
    // Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QFont toQFont(const FontDesc& desc) {
    QString family = toQt(desc.name);
    const QString key = family.toUpper();
    if (key == "ARIAL" || key == "MS SANS SERIF" || key == "TAHOMA" || key == "VERDANA") family = "Liberation Sans";
    else if (key == "COURIER NEW" || key == "COURIER") family = "Liberation Mono";
    else if (key == "TIMES NEW ROMAN") family = "Liberation Serif";
    QFont f(family);
    // Qt accepts only point sizes above zero, so anything else becomes 8.
    f.setPointSize(desc.size > 0 ? desc.size : 8);
    f.setBold(desc.style & 1);
    f.setItalic(desc.style & 2);
    f.setUnderline(desc.style & 4);
    f.setStrikeOut(desc.style & 8);
    return f;
}

platform::WindowHandle handleFor(const QWidget* widget) {
    if (!widget) return 0;
    auto& registry = platform::windowRegistry();
    platform::WindowHandle h = registry.handleOf(widget);
    return h ? h : registry.add(const_cast<QWidget*>(widget));
}

platform::WindowHandle formHandleFor(const QWidget* control) {
    // The search starts at the parent, so a control's own mark is not looked at.
    for (const QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w->property("qvForm").toBool()) return handleFor(w);
    return control ? handleFor(control->window()) : 0;
}

void postTo(platform::WindowHandle window, std::uint32_t message, std::int64_t wparam, std::int64_t lparam) {
    if (window) platform::host().postMessage({window, message, wparam, lparam});
}

}  // namespace qv::ui
