#pragma once
// The object inspector: the selected component's published properties by category, with
// their hints; a value is edited as text of its kind (numbers, True/False, names, sets in
// brackets, quoted strings, lists one per line) or through the property's own editor behind
// the ellipsis button. Enumerations and booleans edit with a drop-down of their values.

#include "core/streams/stream_tree.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv::ui {
class FormComponent;
}

namespace qv::ui::dev {

// A value as the inspector shows it, and the text typed back into a value of the kind the
// property holds now; nullopt when the text does not fit.
std::string inspectorText(const core::StreamValue& v);
std::optional<core::StreamValue> inspectorValue(const std::string& text, const core::StreamValue& current);

// The editors a property's kind brings: the values a drop-down offers (an enumeration's
// identifiers where its class lists them, True and False), whether it is a colour, and the
// font a Name/Height/Size/Style property belongs to ("Font", "FixedFont"; empty for none).
std::vector<std::string> inspectorChoices(const FormComponent& c, const std::string& property);
bool isColorProperty(const FormComponent& c, const std::string& property);
std::string fontGroupOf(const FormComponent& c, const std::string& property);

class ObjectInspector final : public QWidget {
public:
    explicit ObjectInspector(QWidget* parent = nullptr);

    void inspect(FormComponent* component);
    FormComponent* component() const { return component_; }
    void refresh();
    // The row of a property, for a person or a test to edit; nullptr when not shown.
    QTreeWidgetItem* itemOf(const std::string& property) const;
    QStringList shownProperties() const;
    QTreeWidget* tree() const { return tree_; }
    QToolButton* ellipsis() const { return ellipsis_; }
    QString hintText() const;
    // Sets a property as typing its text would; false when refused.
    bool setPropertyText(const std::string& property, const std::string& text);
    // Sets a property to a value, as an editor does; false when refused.
    bool setPropertyValue(const std::string& property, core::StreamValue value);
    std::string currentProperty() const;
    int nameColumnWidth() const;
    void setNameColumnWidth(int w);

    // May the inspector show this property of the component?
    std::function<bool(const FormComponent&, const std::string&)> showProperty;
    // Before a change: the value may be replaced; false refuses the change.
    std::function<bool(FormComponent&, const std::string& property, core::StreamValue& value)> aboutToChange;
    std::function<void(FormComponent&, const std::string& property)> changedProperty;
    // The ellipsis of the current property: true when it was handled.
    std::function<bool(FormComponent&, const std::string& property)> editButton;
    std::function<bool(const FormComponent&, const std::string& property)> hasEditor;
    std::function<void(int)> columnWidthChanged;

private:
    void fill();
    void itemEdited(QTreeWidgetItem* item, int column);
    void currentChanged();

    FormComponent* component_ = nullptr;
    QTreeWidget* tree_;
    QLabel* hint_;
    QLabel* title_;
    QToolButton* ellipsis_;
    bool filling_ = false;
};

}  // namespace qv::ui::dev
