#pragma once
// The text ciphers of ENCRYPTSTR and DECRYPTSTR: method 0 Twofish, method 1 triple DES, both
// in 8-bit cipher feedback under a key made from the SHA-1 of the phrase, written as Base64.
// They keep stored texts readable; they obfuscate rather than protect.

#include <optional>
#include <string>
#include <string_view>

namespace qv::lang {

// nullopt for a method other than 0 and 1.
std::optional<std::string> encipherText(std::string_view plain, std::string_view phrase, int method);
// nullopt for another method; text that is not Base64 deciphers as empty.
std::optional<std::string> decipherText(std::string_view base64, std::string_view phrase, int method);

}  // namespace qv::lang
