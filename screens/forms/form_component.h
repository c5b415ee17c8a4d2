#pragma once
// One component of a form: its class and name, its published properties by name, and for
// visual classes the Qt widget it owns. Each class keeps its published properties in one
// table (case-insensitive names) that the form loader and programs alike go through; a
// property the stream does not hold keeps the class's default.

#include "core/services/property_registry.h"
#include "core/streams/stream_tree.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace qv::ui {

class FormComponent;
class TQELForm;

struct ComponentProperty {
    // False when the value is of a kind the property cannot take.
    std::function<bool(FormComponent&, const core::StreamValue&)> set;
    std::function<core::StreamValue(const FormComponent&)> get;
    // The value names another component; it is resolved once the whole form exists.
    bool reference = false;
    // What a designer's editor offers: the identifiers of an enumeration (empty where they are
    // not known), and whether the value is a colour.
    std::vector<std::string> choices;
    bool color = false;
};

class ComponentTable {
public:
    explicit ComponentTable(const ComponentTable* base = nullptr) : base_(base) {}
    ComponentTable& add(std::string name, ComponentProperty p);
    const ComponentProperty* find(std::string_view name) const;
    // Names in publishing order, the base class's first.
    std::vector<std::string> names() const;

private:
    const ComponentTable* base_;
    std::map<std::string, ComponentProperty, core::NameLess> props_;
    std::vector<std::string> order_;
};

enum class SetOutcome { Ok, NoSuchProperty, BadValue };

class FormComponent {
public:
    FormComponent(std::string className, const ComponentTable& table);
    virtual ~FormComponent();
    FormComponent(const FormComponent&) = delete;
    FormComponent& operator=(const FormComponent&) = delete;

    const std::string& className() const { return className_; }
    const std::string& name() const { return name_; }
    virtual void setName(std::string name) { name_ = std::move(name); }
    const ComponentTable& properties() const { return table_; }

    // The Qt widget of a visual class (owned through its Qt parent); nullptr otherwise.
    virtual QWidget* widget() const { return nullptr; }
    // Where the widgets of child components go.
    virtual QWidget* childHost() const { return widget(); }
    // A child component has been created under this one (menus collect their items).
    virtual void childAdded(FormComponent& child) { (void)child; }
    // Every property of the form is set and every reference resolved.
    virtual void loaded() {}

    SetOutcome setProperty(std::string_view name, const core::StreamValue& value);
    std::optional<core::StreamValue> getProperty(std::string_view name) const;

    FormComponent* parent = nullptr;
    std::vector<FormComponent*> children;
    TQELForm* form = nullptr;
    bool loading = false;
    // Stored properties a class keeps without acting on them (event bindings, and the
    // published settings of the classes that stand in for ones not built yet).
    std::map<std::string, core::StreamValue, core::NameLess> kept;
    // True for classes that keep every property they are given.
    bool keepsAll = false;

private:
    std::string className_;
    std::string name_;
    const ComponentTable& table_;
};

// Value helpers for property setters and getters.
std::optional<std::int64_t> streamInt(const core::StreamValue& v);
std::optional<bool> streamBool(const core::StreamValue& v);
std::optional<std::string> streamText(const core::StreamValue& v);   // strings and identifiers
std::optional<std::vector<std::string>> streamStrings(const core::StreamValue& v);  // a list of strings
core::StreamValue stringsValue(const std::vector<std::string>& lines);

// A component name's owner and class as a program sees them: CP1252 to the widget's UTF-8.
std::string toUtf8(std::string_view cp1252);
std::string fromUtf8(std::string_view utf8);

}  // namespace qv::ui
