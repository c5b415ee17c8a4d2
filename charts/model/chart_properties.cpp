/*
 * Keeps chart properties in publishing order with a name index beside them, and converts property
 * values between integer, float and text.
 */
#include "charts/model/chart_properties.h"

#include <charconv>
#include <cstdlib>

namespace qv::ui::charts {

void ChartPropertyList::add(ChartProperty p) {
    // Stores a position rather than a pointer, because push_back may move the elements. It must be
    // taken before the push, when the size equals the new element's index.
    index_[p.name] = ordered_.size();
    ordered_.push_back(std::move(p));
}

const ChartProperty* ChartPropertyList::find(std::string_view name) const {
    auto it = index_.find(name);
    // The pointer holds good only until the next add.
    return it == index_.end() ? nullptr : &ordered_[it->second];
}

std::int64_t propInt(const PropValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    // The fraction is cut off, so 2.9 gives 2.
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    const std::string& s = std::get<std::string>(v);
    std::int64_t n = 0;
    // Reads leading digits, so "12abc" gives 12; without any, n stays 0.
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

double propFloat(const PropValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    return std::strtod(std::get<std::string>(v).c_str(), nullptr);
}

std::string propText(const PropValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[32];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, ec == std::errc() ? p : buf);
    }
    return std::get<std::string>(v);
}

}  // namespace qv::ui::charts
