/*
 * Maps class names to factories through one fixed table, so that a control can be made from its
 * name alone. A caller looks the name up, calls the entry's create with a parent and gets back the
 * property-holder side of the new object; the two casts at the end lead from there to its Qt side.
 */
#include "controls/classes/control_classes.h"

#include "controls/gridview/data_grid.h"
#include "controls/widgets/choice_controls.h"
#include "controls/widgets/colour_button.h"
#include "controls/widgets/navigator.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "platform/codepage/codepage.h"

namespace qv::ui {
namespace {

// T must take just a parent and derive from PropertyHolder, as the pointer is converted
// implicitly.
template <class T>
PropertyHolder* make(QWidget* parent) {
    return new T(parent);
}

PropertyHolder* makeNavigator(QWidget* parent) {
    // A stored form leaves the set out when it is every button but Edit.
    return new TQELNavigator(parent, kNavAllButEdit);
}

const ControlClass kClasses[] = {
    {"TQELENTER", true, &make<TQELENTER>},
    {"TQELComboEnter", true, &make<TQELComboEnter>},
    {"TQELMemo", true, &make<TQELMemo>},
    {"TQELNumEnter", true, &make<TQELNumEnter>},
    {"TQELDateEdit", true, &make<TQELDateEdit>},
    {"TQELTimeEnter", true, &make<TQELTimeEnter>},
    {"TQELTimeEdit", true, &make<TQELTimeEdit>},
    {"TQELCheckBox", true, &make<TQELCheckBox>},
    {"TQELRadioButton", true, &make<TQELRadioButton>},
    {"TQELComboBox", true, &make<TQELComboBox>},
    {"TQELPageControl", true, &make<TQELPageControl>},
    {"TQELStrList", false, [](QWidget* parent) -> PropertyHolder* { return new TQELStrList(parent); }},
    {"TQELNavigator", true, &makeNavigator},
    {"TClrButton", true, &make<TClrButton>},
    {"TQELDataGrid", true, &make<TQELDataGrid>},
};

}  // namespace

std::span<const ControlClass> controlClasses() { return kClasses; }

// The result points into the static table, so it stays valid and must not be deleted.
const ControlClass* findControlClass(std::string_view name) {
    for (const auto& c : kClasses)
        if (platform::cp1252EqualNoCase(c.name, name)) return &c;
    return nullptr;
}

// A cast across to another base of the same object; null when the object has no such base.
QObject* objectOf(PropertyHolder* holder) { return dynamic_cast<QObject*>(holder); }
QWidget* widgetOf(PropertyHolder* holder) { return dynamic_cast<QWidget*>(holder); }

}  // namespace qv::ui
