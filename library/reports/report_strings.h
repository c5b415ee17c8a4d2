#pragma once
// The report bridge's name handling: names are compared and stored upper-cased, values
// without their surrounding blanks.

#include "language/values/number_text.h"

#include <cctype>
#include <string>
#include <string_view>

namespace qv::reports {

inline std::string upperText(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

inline std::string trimmedText(std::string_view s) { return std::string(lang::trim(s)); }

}  // namespace qv::reports
