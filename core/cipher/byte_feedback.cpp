#include "core/cipher/byte_feedback.h"

#include <nettle/cfb.h>

#include <cassert>
#include <string.h>

namespace qv::core {
namespace {

// nettle's block function over our key; CFB-8 asks for one block at a time.
void encryptBlocks(const void* key, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
    for (std::size_t at = 0; at < length; at += kCipherBlock)
        static_cast<const TwofishKey*>(key)->encrypt(src + at, dst + at);
}

}  // namespace

ByteFeedback::~ByteFeedback() { explicit_bzero(reg_.data(), reg_.size()); }

// nettle leaves the register in reg_ as the last 16 bytes of register and ciphertext, so the
// next call goes on where this one stopped.
void ByteFeedback::encipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    assert(in.size() == out.size());
    if (in.empty()) return;  // nettle would copy from an empty span's data(), which may be null
    cfb8_encrypt(&key_, encryptBlocks, kCipherBlock, reg_.data(), in.size(), out.data(), in.data());
}

void ByteFeedback::decipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    assert(in.size() == out.size());
    if (in.empty()) return;
    cfb8_decrypt(&key_, encryptBlocks, kCipherBlock, reg_.data(), in.size(), out.data(), in.data());
}

}  // namespace qv::core
