#pragma once
// Published settings by name. Each control class has one table, shared by the form loader
// (which applies stored values in stream order) and by programs (which read and set them by
// name). Names compare without case. Enumerations and sets are integers; their identifiers
// are listed so a loader can turn a stored identifier into its number.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

enum class PropKind : std::uint8_t { Integer, Boolean, Char, Float, String, Enum, Set, StringList, Color };

struct PropValue {
    PropKind kind = PropKind::Integer;
    std::int64_t integer = 0;          // Integer, Boolean, Char, Enum, Set, Color
    double number = 0;                 // Float
    std::string text;                  // String
    std::vector<std::string> lines;    // StringList

    static PropValue ofInt(std::int64_t v, PropKind k = PropKind::Integer) { PropValue p; p.kind = k; p.integer = v; return p; }
    static PropValue ofBool(bool v) { return ofInt(v ? 1 : 0, PropKind::Boolean); }
    static PropValue ofChar(char c) { return ofInt(static_cast<unsigned char>(c), PropKind::Char); }
    static PropValue ofFloat(double v) { PropValue p; p.kind = PropKind::Float; p.number = v; return p; }
    static PropValue ofString(std::string v) { PropValue p; p.kind = PropKind::String; p.text = std::move(v); return p; }
    static PropValue ofLines(std::vector<std::string> v) { PropValue p; p.kind = PropKind::StringList; p.lines = std::move(v); return p; }

    // Conversions a setter may ask for, whatever kind came in: a text's integer value, an
    // integer as decimal text, the lines joined by CR LF.
    std::int64_t asInt() const;
    bool asBool() const { return asInt() != 0; }
    double asFloat() const;
    std::string asText() const;
    std::vector<std::string> asLines() const;

    bool operator==(const PropValue&) const = default;
};

class PropertyTable;

// What a control object offers the loader and programs.
class PropertyHolder {
public:
    virtual ~PropertyHolder() = default;
    virtual const PropertyTable& propertyTable() const = 0;
    // True while the stored settings are being applied; setters that would act on the
    // display (sample texts, layouts) wait for loaded().
    bool loading() const { return loading_; }
    void setLoading(bool on) { loading_ = on; }
    virtual void loaded() {}

    bool setProp(std::string_view name, const PropValue& value);
    std::optional<PropValue> prop(std::string_view name) const;

private:
    bool loading_ = false;
};

struct PropInfo {
    std::string name;
    PropKind kind = PropKind::Integer;
    std::vector<std::string> identifiers;     // Enum: value n; Set: bit n
    std::function<PropValue(const PropertyHolder&)> get;
    std::function<void(PropertyHolder&, const PropValue&)> set;   // empty: read only
};

class PropertyTable {
public:
    const PropInfo* find(std::string_view name) const;
    std::span<const PropInfo> all() const { return entries_; }
    void add(PropInfo info) { entries_.push_back(std::move(info)); }
    // The rows of another table (a base class's) in front of this one's own.
    void inherit(const PropertyTable& base);
    // The number of an identifier of an Enum or Set property, nullopt when it has none.
    static std::optional<int> identifierValue(const PropInfo& info, std::string_view identifier);

private:
    std::vector<PropInfo> entries_;
};

// Builds rows for one concrete class T (derived from PropertyHolder).
template <class T>
class TableBuilder {
public:
    explicit TableBuilder(PropertyTable& table) : table_(table) {}

    TableBuilder& add(std::string name, PropKind kind, std::function<PropValue(const T&)> get,
                      std::function<void(T&, const PropValue&)> set, std::vector<std::string> ids = {}) {
        PropInfo info;
        info.name = std::move(name);
        info.kind = kind;
        info.identifiers = std::move(ids);
        info.get = [g = std::move(get)](const PropertyHolder& h) { return g(static_cast<const T&>(h)); };
        if (set) info.set = [s = std::move(set)](PropertyHolder& h, const PropValue& v) { s(static_cast<T&>(h), v); };
        table_.add(std::move(info));
        return *this;
    }
    TableBuilder& integer(std::string name, std::function<std::int64_t(const T&)> get, std::function<void(T&, std::int64_t)> set) {
        return add(std::move(name), PropKind::Integer, [get](const T& t) { return PropValue::ofInt(get(t)); },
                   set ? std::function<void(T&, const PropValue&)>([set](T& t, const PropValue& v) { set(t, v.asInt()); }) : nullptr);
    }
    TableBuilder& color(std::string name, std::function<std::int64_t(const T&)> get, std::function<void(T&, std::int64_t)> set) {
        return add(std::move(name), PropKind::Color, [get](const T& t) { return PropValue::ofInt(get(t), PropKind::Color); },
                   [set](T& t, const PropValue& v) { set(t, v.asInt()); });
    }
    TableBuilder& boolean(std::string name, std::function<bool(const T&)> get, std::function<void(T&, bool)> set) {
        return add(std::move(name), PropKind::Boolean, [get](const T& t) { return PropValue::ofBool(get(t)); },
                   set ? std::function<void(T&, const PropValue&)>([set](T& t, const PropValue& v) { set(t, v.asBool()); }) : nullptr);
    }
    TableBuilder& text(std::string name, std::function<std::string(const T&)> get, std::function<void(T&, const std::string&)> set) {
        return add(std::move(name), PropKind::String, [get](const T& t) { return PropValue::ofString(get(t)); },
                   set ? std::function<void(T&, const PropValue&)>([set](T& t, const PropValue& v) { set(t, v.asText()); }) : nullptr);
    }
    TableBuilder& character(std::string name, std::function<char(const T&)> get, std::function<void(T&, char)> set) {
        return add(std::move(name), PropKind::Char, [get](const T& t) { return PropValue::ofChar(get(t)); },
                   [set](T& t, const PropValue& v) {
                       set(t, v.kind == PropKind::String ? (v.text.empty() ? '\0' : v.text[0]) : static_cast<char>(v.asInt()));
                   });
    }
    TableBuilder& real(std::string name, std::function<double(const T&)> get, std::function<void(T&, double)> set) {
        return add(std::move(name), PropKind::Float, [get](const T& t) { return PropValue::ofFloat(get(t)); },
                   [set](T& t, const PropValue& v) { set(t, v.asFloat()); });
    }
    TableBuilder& enumeration(std::string name, std::vector<std::string> ids, std::function<int(const T&)> get,
                              std::function<void(T&, int)> set) {
        return add(std::move(name), PropKind::Enum, [get](const T& t) { return PropValue::ofInt(get(t), PropKind::Enum); },
                   [set](T& t, const PropValue& v) { set(t, static_cast<int>(v.asInt())); }, std::move(ids));
    }
    TableBuilder& bitset(std::string name, std::vector<std::string> ids, std::function<std::int64_t(const T&)> get,
                         std::function<void(T&, std::int64_t)> set) {
        return add(std::move(name), PropKind::Set, [get](const T& t) { return PropValue::ofInt(get(t), PropKind::Set); },
                   [set](T& t, const PropValue& v) { set(t, v.asInt()); }, std::move(ids));
    }
    TableBuilder& lines(std::string name, std::function<std::vector<std::string>(const T&)> get,
                        std::function<void(T&, const std::vector<std::string>&)> set) {
        return add(std::move(name), PropKind::StringList, [get](const T& t) { return PropValue::ofLines(get(t)); },
                   [set](T& t, const PropValue& v) { set(t, v.asLines()); });
    }

private:
    PropertyTable& table_;
};

}  // namespace qv::ui
