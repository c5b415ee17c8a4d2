/*
 * Turns numbers into label text for values and percentages. The chart's FValueFormat picks the
 * value style, and the two styles with thousands separators share one helper.
 */
#include "charts/model/chart_base.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace qv::ui::charts {

namespace {

// Drops the sign, which the caller adds back. A comma goes in wherever a multiple of three digits
// remains: 1234567.891 with 2 decimals gives "1,234,567.89".
std::string grouped(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
    std::string s(buf);
    auto dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = dot == std::string::npos ? "" : s.substr(dot);
    std::string out;
    for (std::size_t i = 0; i < ip.size(); ++i) {
        if (i > 0 && (ip.size() - i) % 3 == 0) out += ',';
        out += ip[i];
    }
    return out + fp;
}

}  // namespace

std::string TSCMain::ValueLabelF(float value) const {
    char buf[64];
    switch (FValueFormat) {
    case TValueFormat::Exponent: std::snprintf(buf, sizeof buf, "%E", static_cast<double>(value)); return buf;
    case TValueFormat::Fixed: std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value)); return buf;
    case TValueFormat::General: std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value)); return buf;
    case TValueFormat::Number: return (value < 0 ? "-" : "") + grouped(value, 2);
    // Negative amounts use parentheses instead of a minus: -1234.5 gives "($1,234.50)".
    case TValueFormat::Currency: return value < 0 ? "($" + grouped(value, 2) + ")" : "$" + grouped(value, 2);
    case TValueFormat::None: break;
    }
    // The float overload writes the shortest text that reads back as the same float, so 0.1f gives
    // "0.1".
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? p : buf);
}

std::string TSCMain::PercentLabelF(bool parenthesis, float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
    std::string s(buf);
    // Trims 12.50 to "12.5" and 30.00 to "30"; the point stops the loop before whole digits are
    // lost.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.001 rounds to "-0.00" and is trimmed to "-0".
    if (s == "-0") s = "0";
    s += "%";
    return parenthesis ? "(" + s + ")" : s;
}

}  // namespace qv::ui::charts
