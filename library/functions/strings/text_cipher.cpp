/*
 * Turns a text into Base64 cipher text and back under a phrase. Method 0 is handed on to the core
 * cipher; method 1 runs Des3Feedback, made anew for each call because its register moves on with
 * every byte. Enciphering encodes after the cipher has run, and deciphering decodes before it.
 */
#include "library/functions/strings/text_cipher.h"

#include "core/cipher/base64_text.h"
#include "core/cipher/param_cipher.h"

#include <nettle/des.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>

namespace qv::lang {

namespace {

// Triple DES, encrypt-decrypt-encrypt, keys from the phrase's SHA-1 digest in a zeroed
// 24-byte area; the register starts as E(0). Key material is wiped on every path.
class Des3Feedback {
public:
    explicit Des3Feedback(std::string_view phrase) {
        std::array<std::uint8_t, 24> key{};
        sha1_ctx sha;
        sha1_init(&sha);
        sha1_update(&sha, phrase.size(), reinterpret_cast<const std::uint8_t*>(phrase.data()));
        // The digest has 20 bytes, so the last 4 of the 24 key bytes stay zero. Changing that fill
        // would make texts stored earlier unreadable.
        sha1_digest(&sha, SHA1_DIGEST_SIZE, key.data());
        // Weak keys are still set; nettle only reports them.
        des3_set_key(&ctx_, key.data());
        std::memset(&sha, 0, sizeof sha);
        std::memset(key.data(), 0, key.size());
        std::array<std::uint8_t, 8> zero{};
        des3_encrypt(&ctx_, 8, reg_.data(), zero.data());
    }
    ~Des3Feedback() {
        std::memset(&ctx_, 0, sizeof ctx_);
        std::memset(reg_.data(), 0, reg_.size());
    }
    Des3Feedback(const Des3Feedback&) = delete;
    Des3Feedback& operator=(const Des3Feedback&) = delete;

    std::string run(std::string_view in, bool enciphering) {
        std::string out(in.size(), '\0');
        std::array<std::uint8_t, 8> t{};
        for (std::size_t i = 0; i < in.size(); ++i) {
            // Both directions encrypt the register, as cipher feedback needs no decryption; just
            // the first byte of the result is used.
            des3_encrypt(&ctx_, 8, t.data(), reg_.data());
            const auto c = static_cast<std::uint8_t>(in[i]);
            const auto o = static_cast<std::uint8_t>(c ^ t[0]);
            out[i] = static_cast<char>(o);
            // The register drops its oldest byte and takes in the cipher byte, which is the output
            // when enciphering and the input when deciphering. Feeding the same byte both ways
            // keeps the two runs in step.
            std::memmove(reg_.data(), reg_.data() + 1, 7);
            reg_[7] = enciphering ? o : c;
        }
        std::memset(t.data(), 0, t.size());
        return out;
    }

private:
    des3_ctx ctx_{};
    std::array<std::uint8_t, 8> reg_{};
};

}  // namespace

std::optional<std::string> encipherText(std::string_view plain, std::string_view phrase, int method) {
    if (method == 0) return core::encipherString(plain, phrase);
    if (method != 1) return std::nullopt;
    Des3Feedback des(phrase);
    return core::base64Encode(des.run(plain, true));
}

std::optional<std::string> decipherText(std::string_view base64, std::string_view phrase, int method) {
    if (method == 0) return core::decipherString(base64, phrase).value_or(std::string{});
    if (method != 1) return std::nullopt;
    const auto bytes = core::base64Decode(base64);
    if (!bytes) return std::string{};
    Des3Feedback des(phrase);
    return des.run(*bytes, false);
}

}  // namespace qv::lang
