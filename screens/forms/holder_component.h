#pragma once
// Form components over the system's own control classes (field controls, navigator, colour
// button, page control, string list, data grid) and over the charts. Each keeps its published
// settings in the class's own table; the component turns stored values into the table's
// values and back, and adds what every window control has (geometry, align, anchors, font).

#include "controls/editcore/property_table.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/widget_component.h"

#include <QPointer>

#include <string_view>

namespace qv::ui {

namespace charts {
class ChartView;
class TSCMain;
}  // namespace charts

class HolderComponent final : public WidgetComponent {
public:
    HolderComponent(std::string className, const ComponentTable& table, PropertyHolder* holder, QObject* object);
    ~HolderComponent() override;
    // Null once the control's object is gone.
    PropertyHolder* holder() const { return object_ ? holder_ : nullptr; }
    QObject* object() const { return object_.data(); }
    void loaded() override;

private:
    PropertyHolder* holder_;
    QPointer<QObject> object_;
};

class ChartComponent final : public WidgetComponent {
public:
    ChartComponent(std::string className, const ComponentTable& table, charts::ChartView* view);
    ~ChartComponent() override;
    charts::TSCMain* chart() const;
    charts::ChartView* view() const;
};

using HolderFactory = PropertyHolder* (*)(QWidget* parent);

// Registers one control class made by factory (visual: it is a QWidget; otherwise a QObject
// with no widget). The component's table is the class's own rows over the window control's
// common ones; it is built on first use. This is the one call other control folders use to
// put a class into the forms registry; its signature stays.
void registerHolderClass(ComponentRegistry& registry, std::string_view className, bool visual, HolderFactory factory);

// Every class of controls/classes, and the four chart classes.
void registerFieldControls(ComponentRegistry& registry);
void registerCharts(ComponentRegistry& registry);

// Stored values and the control tables' values, both ways (nullopt: the value does not fit).
std::optional<PropValue> toHolderValue(const PropInfo& info, const core::StreamValue& v);
core::StreamValue fromHolderValue(const PropInfo& info, const PropValue& v);

}  // namespace qv::ui
