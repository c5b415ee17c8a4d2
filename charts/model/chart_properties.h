#pragma once
// A chart class's published properties in publishing order, found by name without regard
// to case. Form files store a chart as these properties in this order; programs set them
// by name.

#include "core/services/property_registry.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::charts {

class TSCMain;

using PropValue = core::PropertyTable::Value;

struct ChartProperty {
    std::string name;
    core::PropKind kind = core::PropKind::Other;
    std::function<PropValue(TSCMain&)> get;
    std::function<void(TSCMain&, const PropValue&)> set;
    // Enumerations: the member names by ordinal. Sets (kind Other): the member names by bit.
    std::vector<std::string> members;
    bool isSet = false;
};

class ChartPropertyList {
public:
    void add(ChartProperty p);
    const ChartProperty* find(std::string_view name) const;
    const std::vector<ChartProperty>& ordered() const { return ordered_; }

private:
    std::vector<ChartProperty> ordered_;
    std::map<std::string, std::size_t, core::NameLess> index_;
};

template <class C, class G, class S>
ChartProperty makeProp(std::string name, core::PropKind kind, G get, S set, std::vector<std::string> members = {},
                       bool isSet = false) {
    ChartProperty p;
    p.name = std::move(name);
    p.kind = kind;
    p.get = [get](TSCMain& m) -> PropValue { return get(static_cast<C&>(m)); };
    p.set = [set](TSCMain& m, const PropValue& v) { set(static_cast<C&>(m), v); };
    p.members = std::move(members);
    p.isSet = isSet;
    return p;
}

// Integer, float and text views of a value (a text that is no number reads 0).
std::int64_t propInt(const PropValue& v);
double propFloat(const PropValue& v);
std::string propText(const PropValue& v);

}  // namespace qv::ui::charts
