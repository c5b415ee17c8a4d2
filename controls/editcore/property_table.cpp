/*
 * Finds a published setting by name and reads or writes it through the functions stored in its
 * row. A PropertyHolder asks its class's table for the row, then calls that row's get or set on
 * itself. Values travel as PropValue, whose conversions let a setter take the type it needs from
 * whatever kind arrived.
 */
#include "controls/editcore/property_table.h"

#include <cstdlib>

namespace qv::ui {
namespace {

// Folds only ASCII letters, so the result does not depend on the locale.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// A float loses its fraction toward zero, text without a leading number gives 0, and 12abc gives
// 12.
std::int64_t PropValue::asInt() const {
    switch (kind) {
        case PropKind::Float: return static_cast<std::int64_t>(number);
        case PropKind::String: {
            // Leading blanks and a sign, then digits; anything else ends the number.
            std::size_t i = 0;
            while (i < text.size() && text[i] == ' ') ++i;
            return std::strtoll(text.c_str() + i, nullptr, 10);
        }
        case PropKind::StringList: return 0;
        default: return integer;
    }
}

double PropValue::asFloat() const {
    switch (kind) {
        case PropKind::Float: return number;
        case PropKind::String: return std::strtod(text.c_str(), nullptr);
        case PropKind::StringList: return 0;
        default: return static_cast<double>(integer);
    }
}

std::string PropValue::asText() const {
    switch (kind) {
        case PropKind::String: return text;
        case PropKind::Char: return integer ? std::string(1, static_cast<char>(integer)) : std::string();
        // to_string writes six decimals, so 1.5 becomes 1.500000.
        case PropKind::Float: {
            std::string s = std::to_string(number);
            return s;
        }
        case PropKind::StringList: {
            std::string out;
            for (const auto& l : lines) out += l + "\r\n";
            return out;
        }
        default: return std::to_string(integer);
    }
}

// CR, LF and CR LF each end one line, and blank lines in between are kept. A final break adds no
// empty line, so lines joined by asText come back unchanged if they hold no breaks themselves.
std::vector<std::string> PropValue::asLines() const {
    if (kind == PropKind::StringList) return lines;
    std::vector<std::string> out;
    std::string t = asText(), line;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' || t[i] == '\n') {
            out.push_back(line);
            line.clear();
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            line += t[i];
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

const PropInfo* PropertyTable::find(std::string_view name) const {
    // Later rows win, so a class can replace a row it inherited.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (sameName(it->name, name)) return &*it;
    return nullptr;
}

// Going in front keeps this table's own rows later, where find prefers them, whether they were
// added before or after. Pointers from an earlier find become invalid.
void PropertyTable::inherit(const PropertyTable& base) {
    entries_.insert(entries_.begin(), base.entries_.begin(), base.entries_.end());
}

// For a Set this is the bit number, not the mask: the third identifier gives 2, which stands for
// mask 4.
std::optional<int> PropertyTable::identifierValue(const PropInfo& info, std::string_view identifier) {
    for (std::size_t i = 0; i < info.identifiers.size(); ++i)
        if (sameName(info.identifiers[i], identifier)) return static_cast<int>(i);
    return std::nullopt;
}

// Returns false for an unknown name or a read-only row; otherwise the setter gets the value
// unconverted.
bool PropertyHolder::setProp(std::string_view name, const PropValue& value) {
    const PropInfo* info = propertyTable().find(name);
    if (!info || !info->set) return false;
    info->set(*this, value);
    return true;
}

std::optional<PropValue> PropertyHolder::prop(std::string_view name) const {
    const PropInfo* info = propertyTable().find(name);
    if (!info) return std::nullopt;
    // Called without a check, so each row needs a get function.
    return info->get(*this);
}

}  // namespace qv::ui
