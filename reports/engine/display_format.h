#pragma once
// Display formats of printed values, in the notation templates use: numbers as "#,0.00"
// (sections for positive;negative;zero, '0' and '#' digits, ',' thousands, '.' decimals,
// quoted literals), dates and times as "mm/dd/yyyy hh:nn:ss" (d, dd, m, mm, yy, yyyy, h,
// hh, n, nn, s, ss, am/pm).

#include "reports/engine/report_engine.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::reports {

std::string formatNumber(double value, std::string_view format);
std::string formatDateTime(const PrintDateTime& when, std::string_view format);

// A text that holds a number and nothing else, read as one.
std::optional<double> numberIn(std::string_view text);

inline constexpr std::string_view kDefaultDateFormat = "mm/dd/yyyy";
inline constexpr std::string_view kDefaultTimeFormat = "hh:nn:ss";

}  // namespace qv::reports
