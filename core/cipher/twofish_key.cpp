/*
 * Turns a phrase or a raw key into a ready Twofish key schedule and its starting register. Both
 * constructors end in setKey, after which the object only enciphers single blocks.
 */
#include "core/cipher/twofish_key.h"

#include <nettle/sha1.h>
#include <nettle/twofish.h>

#include <cstring>
#include <stdexcept>
#include <string.h>

namespace qv::core {

// Defined here so that the header needs no nettle types; the destructor must therefore also stay
// in this file.
struct TwofishKey::Context {
    twofish_ctx tf;
};

TwofishKey::TwofishKey(std::string_view phrase) : ctx_(std::make_unique<Context>()) {
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, phrase.size(), reinterpret_cast<const std::uint8_t*>(phrase.data()));
    // A 160-bit key is zero-padded to 192 bits, the Twofish rule for short keys.
    std::uint8_t key[TWOFISH192_KEY_SIZE] = {};
    // The digest fills the first 20 of the 24 bytes; the last 4 keep their zeros.
    sha1_digest(&sha, SHA1_DIGEST_SIZE, key);
    setKey(std::span<const std::uint8_t>(key, sizeof key));
    explicit_bzero(key, sizeof key);
    explicit_bzero(&sha, sizeof sha);
}

TwofishKey::TwofishKey(Raw, std::span<const std::uint8_t> key) : ctx_(std::make_unique<Context>()) {
    setKey(key);
}

std::unique_ptr<TwofishKey> TwofishKey::fromRawKey(std::span<const std::uint8_t> key) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw std::invalid_argument("Twofish key must be 16, 24 or 32 bytes");
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TwofishKey>(new TwofishKey(Raw{}, key));
}

void TwofishKey::setKey(std::span<const std::uint8_t> key) {
    twofish_set_key(&ctx_->tf, key.size(), key.data());
    // The schedule must be set before this point, because the register is the zero block
    // enciphered under the new key.
    iv_.fill(0);
    encrypt(iv_.data(), iv_.data());
}

TwofishKey::~TwofishKey() {
    // Wiped before the unique_ptr member frees the memory.
    if (ctx_) explicit_bzero(ctx_.get(), sizeof(Context));
    explicit_bzero(iv_.data(), iv_.size());
}

void TwofishKey::encrypt(const std::uint8_t* in, std::uint8_t* out) const {
    // The copy lets `in` and `out` be the same block, as setKey needs.
    std::uint8_t tmp[kCipherBlock];
    std::memcpy(tmp, in, kCipherBlock);
    twofish_encrypt(&ctx_->tf, kCipherBlock, out, tmp);
}

}  // namespace qv::core
