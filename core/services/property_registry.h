#pragma once
// Published properties of forms, their components and charts, read and set by object and
// property name. Names match without regard to case. Forms and charts implement the
// registry; PropertyTable is a ready-made one for components that publish a fixed set.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace qv::core {

// The program's SOPResult after a look-up.
enum class PropOutcome : std::int32_t {
    Found = 0,
    NoSuchProperty = 1,
    NoSuchObject = 2,  // also: no current form
    NoProgram = 3,
};

enum class PropKind { Integer, Enumeration, Boolean, Character, Text, Floating, Object, Other };

// A property value as a program reads it: Typ 'S' (Str), 'I', 'B' or 'C' (Val); 0 when
// the property's kind has no program form.
struct TProperty {
    char Typ = 0;
    std::string Str;
    std::int32_t Val = 0;
};

class PropertyRegistry {
public:
    virtual ~PropertyRegistry() = default;
    // "A.B" looks B up on the object held by property A.
    virtual PropOutcome propertyKind(std::string_view object, std::string_view property, PropKind& kind) = 0;
    virtual PropOutcome getProperty(std::string_view object, std::string_view property, TProperty& value) = 0;
    // Integer and enumeration properties take the value, text properties its decimal text;
    // other kinds are left as they are.
    virtual PropOutcome setProperty(std::string_view object, std::string_view property, std::int32_t value) = 0;
    // Only floating properties are set.
    virtual PropOutcome setProperty(std::string_view object, std::string_view property, double value) = 0;
    // Only text properties are set.
    virtual PropOutcome setProperty(std::string_view object, std::string_view property, std::string_view value) = 0;
};

// Case-insensitive (CP1252) name equality and ordering.
bool sameName(std::string_view a, std::string_view b);
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// A registry over objects that each publish named properties through callbacks.
class PropertyTable final : public PropertyRegistry {
public:
    using Value = std::variant<std::int64_t, double, std::string>;
    struct Property {
        PropKind kind = PropKind::Other;
        std::function<Value()> get;              // Object kind: the held object's name
        std::function<void(const Value&)> set;   // empty: read-only
    };

    // Adds (or replaces) a property of an object, creating the object on first use.
    void publish(std::string_view object, std::string_view property, Property definition);
    void removeObject(std::string_view object);

    PropOutcome propertyKind(std::string_view object, std::string_view property, PropKind& kind) override;
    PropOutcome getProperty(std::string_view object, std::string_view property, TProperty& value) override;
    PropOutcome setProperty(std::string_view object, std::string_view property, std::int32_t value) override;
    PropOutcome setProperty(std::string_view object, std::string_view property, double value) override;
    PropOutcome setProperty(std::string_view object, std::string_view property, std::string_view value) override;

private:
    using Properties = std::map<std::string, Property, NameLess>;
    PropOutcome find(std::string_view object, std::string_view property, Property*& found);

    std::map<std::string, Properties, NameLess> objects_;
};

}  // namespace qv::core
