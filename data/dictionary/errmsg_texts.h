#pragma once
// The message texts a new installation's ERRMSG table starts with: one for every message
// number the run time uses, and the month names 93 to 104. '@' marks where the error
// routines put the name of a file or field.

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::data {

struct ErrmsgText {
    std::uint16_t number;
    std::string_view text;
};

std::span<const ErrmsgText> defaultErrmsgTexts();

}  // namespace qv::data
