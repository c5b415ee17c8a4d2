#pragma once
// The string cipher of the parameter string and of the enciphered settings values: 8-bit
// feedback under the parameter phrase, then Base64.

#include <optional>
#include <string>
#include <string_view>

namespace qv::core {

// Empty when the text without trailing blanks is empty; else the whole text, trailing blanks
// included, enciphered.
std::string EncryptParamStr(std::string_view text);
// Empty when the text without trailing blanks is empty, or when it is not valid Base64.
std::string DecryptParamStr(std::string_view text);

// The same two modes under any phrase; decipherString gives nullopt for text that is not Base64.
std::string encipherString(std::string_view plain, std::string_view phrase);
std::optional<std::string> decipherString(std::string_view base64, std::string_view phrase);

}  // namespace qv::core
