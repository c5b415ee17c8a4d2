/*
 * Reads and writes chart properties by name and publishes them to a shared property table. Each
 * access finds the name in the class's property list and goes through the getter or setter stored
 * there. Text is parsed by the property's kind first, so the setter runs only after the whole text
 * is accepted.
 */
#include "charts/model/chart_base.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace qv::ui::charts {

bool TSCMain::setProperty(std::string_view name, const PropValue& value) {
    const ChartProperty* p = properties().find(name);
    if (!p) return false;
    // A property without a setter still returns true and the value is dropped; false means the
    // name is unknown.
    if (p->set) p->set(*this, value);
    return true;
}

bool TSCMain::getProperty(std::string_view name, PropValue& value) {
    const ChartProperty* p = properties().find(name);
    if (!p) return false;
    if (p->get) value = p->get(*this);
    return true;
}

bool TSCMain::setPropertyText(std::string_view name, std::string_view text) {
    const ChartProperty* p = properties().find(name);
    if (!p || !p->set) return false;
    auto memberIndex = [&](std::string_view m) -> int {
        for (std::size_t i = 0; i < p->members.size(); ++i)
            if (core::sameName(p->members[i], m)) return static_cast<int>(i);
        return -1;
    };
    // Sets go before the switch: their kind is Other, so the default branch would store the raw
    // text.
    if (p->isSet) {
        if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
        std::int64_t bits = 0;
        std::string_view inner = text.substr(1, text.size() - 2);
        // With members a, b, c the text "[a, c]" sets bits 0 and 2, giving 5; "[]" gives 0. An
        // unknown member returns before the setter runs.
        while (!inner.empty()) {
            auto comma = inner.find(',');
            std::string_view m = inner.substr(0, comma);
            while (!m.empty() && m.front() == ' ') m.remove_prefix(1);
            while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
            if (!m.empty()) {
                const int i = memberIndex(m);
                if (i < 0) return false;
                bits |= std::int64_t{1} << i;
            }
            // Without this break npos + 1 would wrap to 0, and the loop would not end.
            if (comma == std::string_view::npos) break;
            inner.remove_prefix(comma + 1);
        }
        p->set(*this, PropValue{bits});
        return true;
    }
    switch (p->kind) {
    case core::PropKind::Enumeration: {
        // Text that is no member name falls through and is read as a number.
        const int i = memberIndex(text);
        if (i >= 0) {
            p->set(*this, PropValue{std::int64_t{i}});
            return true;
        }
        [[fallthrough]];
    }
    case core::PropKind::Integer:
    case core::PropKind::Boolean: {
        if (p->kind == core::PropKind::Boolean && (core::sameName(text, "True") || core::sameName(text, "False"))) {
            p->set(*this, PropValue{std::int64_t{core::sameName(text, "True") ? 1 : 0}});
            return true;
        }
        std::int64_t n = 0;
        auto [e, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || e != text.data() + text.size()) return false;
        p->set(*this, PropValue{n});
        return true;
    }
    case core::PropKind::Floating: {
        char* end = nullptr;
        // strtod needs a terminated string, which a string_view does not promise.
        const std::string t(text);
        const double d = std::strtod(t.c_str(), &end);
        if (end == t.c_str() || *end != 0) return false;
        p->set(*this, PropValue{d});
        return true;
    }
    default: p->set(*this, PropValue{std::string(text)}); return true;
    }
}

void TSCMain::publishTo(core::PropertyTable& table, std::string_view objectName) {
    for (const ChartProperty& p : properties().ordered()) {
        core::PropertyTable::Property def;
        def.kind = p.kind;
        const ChartProperty* pp = &p;
        // The closures keep this chart and a pointer into its property list, so both must outlive
        // their use.
        if (p.get) def.get = [this, pp] { return pp->get(*this); };
        if (p.set) def.set = [this, pp](const PropValue& v) { pp->set(*this, v); };
        table.publish(objectName, p.name, std::move(def));
    }
}

}  // namespace qv::ui::charts
