/*
 * Carries short texts as Base64 over a byte-wise feedback cipher, with a fresh key and stream for
 * each call. The parameter routines add the configured phrase and the rules for blanks around the
 * general pair.
 */
#include "core/cipher/param_cipher.h"

#include "core/cipher/base64_text.h"
#include "core/cipher/byte_feedback.h"
#include "core/cipher/cipher_phrases.h"

#include <string.h>

namespace qv::core {

namespace {
// True for empty text as well, since the search then finds nothing.
bool blankOnly(std::string_view text) { return text.find_last_not_of(' ') == std::string_view::npos; }

std::span<std::uint8_t> writable(std::string& s) {
    return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

std::string encipherString(std::string_view plain, std::string_view phrase) {
    TwofishKey key(phrase);
    ByteFeedback stream(key);
    std::string bytes(plain);
    // Input and output are the same storage, so the text is enciphered in place at unchanged
    // length.
    stream.encipher(writable(bytes), writable(bytes));
    return base64Encode(bytes);
}

// No check words are stored, so a wrong phrase gives other bytes, not nullopt.
std::optional<std::string> decipherString(std::string_view base64, std::string_view phrase) {
    auto bytes = base64Decode(base64);
    if (!bytes) return std::nullopt;
    TwofishKey key(phrase);
    ByteFeedback stream(key);
    stream.decipher(writable(*bytes), writable(*bytes));
    return bytes;
}

std::string EncryptParamStr(std::string_view text) {
    if (blankOnly(text)) return {};
    return encipherString(text, cipherPhrases().paramPhrase);
}

std::string DecryptParamStr(std::string_view text) {
    if (blankOnly(text)) return {};
    // Settings files may carry blanks after a value; they are never part of the Base64 text.
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    auto plain = decipherString(text, cipherPhrases().paramPhrase);
    // Invalid Base64 turns into an empty string here, the same result as for blank text.
    return plain ? std::move(*plain) : std::string();
}

}  // namespace qv::core
