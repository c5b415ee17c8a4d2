#pragma once
// Between the controls' settings and Qt: keys as virtual keys, colours, fonts, CP1252 texts,
// and the form a control posts its messages to.

#include "controls/editcore/field_core.h"
#include "platform/host.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class QKeyEvent;
class QWidget;

namespace qv::ui {

QString toQt(std::string_view cp1252);
std::string fromQt(const QString& text);

// The virtual key of a Qt key, 0 for keys the system has no number for.
std::int32_t virtualKey(int qtKey);
std::uint8_t shiftSet(Qt::KeyboardModifiers modifiers);
std::int32_t virtualKey(const QKeyEvent& event);

QColor toQColor(TColor color);
// Face fonts the stored forms name, mapped to the bundled metric-compatible families.
QFont toQFont(const FontDesc& desc);

// The window handle of the form a control belongs to: the nearest ancestor marked with the
// "qvForm" property, else its top-level window. The handle is made on first use.
platform::WindowHandle formHandleFor(const QWidget* control);
platform::WindowHandle handleFor(const QWidget* widget);
void postTo(platform::WindowHandle window, std::uint32_t message, std::int64_t wparam, std::int64_t lparam);

}  // namespace qv::ui
