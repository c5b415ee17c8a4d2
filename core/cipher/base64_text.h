#pragma once
// Standard Base64 (A-Z a-z 0-9 + /, '=' padding, no line breaks).

#include <optional>
#include <string>
#include <string_view>

namespace qv::core {

std::string base64Encode(std::string_view bytes);
// nullopt when the text is not valid Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace qv::core
