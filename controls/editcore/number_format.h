#pragma once
// Display formats of numeric entries and number cells, in the class library's float-format
// grammar: up to three sections "positive;negative;zero"; 0 a digit always shown, # a digit
// shown when significant, . the decimal point, , thousands separators, text in quotes and
// any other character shown as it stands (currency strings, "<", ">", "(", ")", " CR").
// A negative value in a one-section format gets a leading minus.

#include "core/shared/string_helpers.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::ui {

std::string formatNumber(double value, std::string_view format, const core::CurrencySettings& settings = {});

// The value of a displayed number: the sign from a leading or trailing minus, parentheses,
// angle brackets or a trailing "CR"; the currency string, separators and blanks dropped.
// An empty text is 0; a text with other characters is nullopt.
std::optional<double> parseDisplayNumber(std::string_view text, const core::CurrencySettings& settings = {});

// The display format a field of this many decimals shows with: ",0" plus the decimals.
std::string defaultNumberFormat(int decimals);

}  // namespace qv::ui
