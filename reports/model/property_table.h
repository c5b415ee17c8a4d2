#pragma once
// Published properties of a report class by name (case-insensitive), in publishing order.
// The template reader sets stored values through it, the writer reads them back and keeps
// those that differ from a fresh object of the class, and the designer's inspector lists
// and edits them. Stored rows are the ones a template holds; the others (Left, Top, Width
// and Height in the report's units) are views onto stored ones.

#include "core/streams/stream_tree.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reports {

class ReportObject;

enum class PropType : std::uint8_t {
    Integer,
    Boolean,
    Float,
    Text,
    Enum,       // stored as an identifier; the value is its ordinal
    Set,        // stored as [a, b]; the value has bit n for identifier n
    Color,      // a colour name or number
    Charset,    // a character-set name or number
    Reference,  // the name of another object of the template
    Event,      // the name of the handler bound to an event
    Strings,    // a list of lines
    Binary,
};

struct PropertyDef {
    std::string name;
    PropType type = PropType::Integer;
    std::vector<std::string> identifiers;  // Enum: by ordinal; Set: by bit
    bool stored = true;
    std::function<core::StreamValue(const ReportObject&)> get;
    // False when the value is of a kind the property cannot take.
    std::function<bool(ReportObject&, const core::StreamValue&)> set;
};

class PropertyTable {
public:
    void add(PropertyDef def);
    // The rows of a base table in front of this one's.
    void inherit(const PropertyTable& base);
    const PropertyDef* find(std::string_view name) const;
    std::span<const PropertyDef> all() const { return rows_; }

private:
    std::vector<PropertyDef> rows_;
};

// Value conversions shared by the rows. Each returns false for a kind it cannot read.
bool readInteger(const core::StreamValue& v, std::int64_t& out);
bool readInt32(const core::StreamValue& v, int& out);
bool readBoolean(const core::StreamValue& v, bool& out);
bool readFloat(const core::StreamValue& v, double& out);
bool readText(const core::StreamValue& v, std::string& out);
bool readEnum(const core::StreamValue& v, std::span<const std::string> ids, int& out);
bool readSet(const core::StreamValue& v, std::span<const std::string> ids, int& out);
bool readColor(const core::StreamValue& v, std::int32_t& out);
bool readCharset(const core::StreamValue& v, int& out);
bool readStrings(const core::StreamValue& v, std::vector<std::string>& out);
core::StreamValue enumValue(std::span<const std::string> ids, int ordinal);
core::StreamValue setValue(std::span<const std::string> ids, int bits);
core::StreamValue charsetValue(int charset);
core::StreamValue stringsValue(const std::vector<std::string>& lines);

// Rows for one concrete class T: each names the member it reads and writes through an
// accessor, so nested settings (Font.Size) are rows like any other. Identifier lists are
// held by reference and live as long as the program (EnumNames).
template <class T>
class PropertyRows {
public:
    explicit PropertyRows(PropertyTable& table) : table_(table) {}

    template <class M>
    using Access = M& (*)(T&);

    PropertyRows& integer(std::string name, Access<std::int64_t> m) {
        return row(std::move(name), PropType::Integer, {}, m, [](const std::int64_t& x) { return core::StreamValue::ofInteger(x); },
                   [](const core::StreamValue& v, std::int64_t& x) { return readInteger(v, x); });
    }
    PropertyRows& integer(std::string name, Access<int> m) {
        return row(std::move(name), PropType::Integer, {}, m, [](const int& x) { return core::StreamValue::ofInteger(x); },
                   [](const core::StreamValue& v, int& x) { return readInt32(v, x); });
    }
    PropertyRows& boolean(std::string name, Access<bool> m) {
        return row(std::move(name), PropType::Boolean, {}, m, [](const bool& x) { return core::StreamValue::ofBool(x); },
                   [](const core::StreamValue& v, bool& x) { return readBoolean(v, x); });
    }
    PropertyRows& real(std::string name, Access<double> m) {
        return row(std::move(name), PropType::Float, {}, m, [](const double& x) { return core::StreamValue::ofExtended(x); },
                   [](const core::StreamValue& v, double& x) { return readFloat(v, x); });
    }
    PropertyRows& text(std::string name, Access<std::string> m) {
        return row(std::move(name), PropType::Text, {}, m, [](const std::string& x) { return core::StreamValue::ofString(x); },
                   [](const core::StreamValue& v, std::string& x) { return readText(v, x); });
    }
    PropertyRows& reference(std::string name, Access<std::string> m) { return ident(std::move(name), PropType::Reference, m); }
    PropertyRows& event(std::string name, Access<std::string> m) { return ident(std::move(name), PropType::Event, m); }
    PropertyRows& binary(std::string name, Access<std::string> m) {
        return row(std::move(name), PropType::Binary, {}, m, [](const std::string& x) { return core::StreamValue::ofBinary(x); },
                   [](const core::StreamValue& v, std::string& x) {
                       if (v.kind != core::StreamValueKind::Binary) return false;
                       x = v.text;
                       return true;
                   });
    }
    PropertyRows& color(std::string name, Access<std::int32_t> m) {
        return row(std::move(name), PropType::Color, {}, m, [](const std::int32_t& x) { return core::StreamValue::ofInteger(x); },
                   [](const core::StreamValue& v, std::int32_t& x) { return readColor(v, x); });
    }
    PropertyRows& charset(std::string name, Access<int> m) {
        return row(std::move(name), PropType::Charset, {}, m, [](const int& x) { return charsetValue(x); },
                   [](const core::StreamValue& v, int& x) { return readCharset(v, x); });
    }
    PropertyRows& strings(std::string name, Access<std::vector<std::string>> m) {
        return row(std::move(name), PropType::Strings, {}, m, [](const std::vector<std::string>& x) { return stringsValue(x); },
                   [](const core::StreamValue& v, std::vector<std::string>& x) { return readStrings(v, x); });
    }
    template <class E>
    PropertyRows& enumeration(std::string name, const std::vector<std::string>& ids, Access<E> m) {
        PropertyDef def;
        def.name = std::move(name);
        def.type = PropType::Enum;
        def.identifiers = ids;
        def.get = [m, &ids](const ReportObject& o) { return enumValue(ids, static_cast<int>(m(self(o)))); };
        def.set = [m, &ids](ReportObject& o, const core::StreamValue& v) {
            int ordinal = 0;
            if (!readEnum(v, ids, ordinal)) return false;
            m(self(o)) = static_cast<E>(ordinal);
            return true;
        };
        table_.add(std::move(def));
        return *this;
    }
    PropertyRows& bitset(std::string name, const std::vector<std::string>& ids, Access<int> m) {
        PropertyDef def;
        def.name = std::move(name);
        def.type = PropType::Set;
        def.identifiers = ids;
        def.get = [m, &ids](const ReportObject& o) { return setValue(ids, m(self(o))); };
        def.set = [m, &ids](ReportObject& o, const core::StreamValue& v) { return readSet(v, ids, m(self(o))); };
        table_.add(std::move(def));
        return *this;
    }
    // A row that is computed from others and not stored (values in the report's units).
    PropertyRows& view(std::string name, PropType type, std::function<core::StreamValue(const T&)> get,
                       std::function<bool(T&, const core::StreamValue&)> set) {
        PropertyDef def;
        def.name = std::move(name);
        def.type = type;
        def.stored = false;
        def.get = [get](const ReportObject& o) { return get(static_cast<const T&>(o)); };
        def.set = [set](ReportObject& o, const core::StreamValue& v) { return set(static_cast<T&>(o), v); };
        table_.add(std::move(def));
        return *this;
    }

private:
    static T& self(const ReportObject& o) { return const_cast<T&>(static_cast<const T&>(o)); }

    template <class M, class Get, class Set>
    PropertyRows& row(std::string name, PropType type, std::vector<std::string> ids, Access<M> m, Get get, Set set) {
        PropertyDef def;
        def.name = std::move(name);
        def.type = type;
        def.identifiers = std::move(ids);
        def.get = [m, get](const ReportObject& o) { return get(m(self(o))); };
        def.set = [m, set](ReportObject& o, const core::StreamValue& v) { return set(v, m(static_cast<T&>(o))); };
        table_.add(std::move(def));
        return *this;
    }
    PropertyRows& ident(std::string name, PropType type, Access<std::string> m) {
        return row(std::move(name), type, {}, m, [](const std::string& x) { return core::StreamValue::ofIdent(x); },
                   [](const core::StreamValue& v, std::string& x) { return readText(v, x); });
    }

    PropertyTable& table_;
};

}  // namespace qv::reports
