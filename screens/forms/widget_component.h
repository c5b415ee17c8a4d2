#pragma once
// What the visual and non-visual classes of forms share: properties kept as stored values
// with exact class defaults, geometry, fonts, colours, and the align/anchor layout.

#include "screens/forms/form_component.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

namespace qv::ui {

// What kind of stored value a property takes.
enum class StoredKind { Int, Bool, Text, Ident, Set, Strings, Binary, Real, Collection, Color, Reference, Any };

class StoredComponent;
using ApplyFn = std::function<void(StoredComponent&, const core::StreamValue&)>;

// A property whose value is kept by the component as stored; apply puts it into effect.
ComponentProperty storedProperty(std::string name, StoredKind kind, core::StreamValue dflt, ApplyFn apply = {});

class StoredComponent : public FormComponent {
public:
    StoredComponent(std::string className, const ComponentTable& table) : FormComponent(std::move(className), table) {}
    std::map<std::string, core::StreamValue, core::NameLess> values;
    // The stored value or the class default.
    core::StreamValue value(std::string_view name) const;
    std::int64_t intValue(std::string_view name) const { return value(name).integer; }
    bool boolValue(std::string_view name) const { return value(name).kind == core::StreamValueKind::True; }
    std::string textValue(std::string_view name) const { return value(name).bytes(); }
    std::map<std::string, core::StreamValue, core::NameLess> defaults;
};

// Non-visual components (timers, menus, image lists): stored properties only.
class NonVisualComponent : public StoredComponent {
public:
    using StoredComponent::StoredComponent;
    static const ComponentTable& table();
};

class WidgetComponent : public StoredComponent {
public:
    WidgetComponent(std::string className, const ComponentTable& table, QWidget* widget);
    ~WidgetComponent() override;
    QWidget* widget() const override { return widget_.data(); }
    void setName(std::string name) override;
    void loaded() override;

    // Common to every control.
    static const ComponentTable& table();
    // Caption or text changed: the class shows it.
    virtual void showCaption(const std::string& cp1252Text);
    virtual void applyColor(const QColor& c);

    // The design rectangle (Left, Top, Width, Height) relative to the parent's client area.
    QRect design;
    // Distances to the parent's right and bottom edges when loaded (for anchors).
    int rightGap = 0, bottomGap = 0;

protected:
    QPointer<QWidget> widget_;
};

// Colours of stored values: TColor numbers (0x00BBGGRR, system colours with the top bit)
// and the cl... names.
QColor colorOf(const core::StreamValue& v);
// The cl... name a TColor number has, nullopt for one without a name.
std::optional<std::string> colorNameOf(std::uint32_t number);
// The TColor number of a stored colour (a number or a cl... name); nullopt for other values.
std::optional<std::uint32_t> colorNumberOf(const core::StreamValue& v);
// The form's fonts through the bundled ones: Arial and Courier New are the Liberation faces.
QString fontFamilyFor(std::string_view streamName);
// Lays out the children of a container by Align and Anchors.
void layoutChildren(FormComponent& container);
void installLayoutWatcher(FormComponent& container);

}  // namespace qv::ui
