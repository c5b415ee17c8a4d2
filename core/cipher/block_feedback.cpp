/*
 * Enciphers and deciphers through one shared loop that turns the register into key stream and XORs
 * it with the data. Both directions use only the block cipher's encrypt, and the register carries
 * over between calls, so both sides must cut the data into the same pieces.
 */
#include "core/cipher/block_feedback.h"

#include <cassert>
#include <cstring>
#include <string.h>

namespace qv::core {

BlockFeedback::~BlockFeedback() { explicit_bzero(reg_.data(), reg_.size()); }

void BlockFeedback::encipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    run(in, out, true);
}

void BlockFeedback::decipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    run(in, out, false);
}

void BlockFeedback::run(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool enciphering) {
    assert(in.size() == out.size());
    // For 40 bytes this is 32: two full blocks, then a tail of 8.
    const std::size_t whole = in.size() / kCipherBlock * kCipherBlock;
    CipherBlock cipherText;
    for (std::size_t at = 0; at < whole; at += kCipherBlock) {
        key_.encrypt(reg_.data(), reg_.data());
        // Keep the ciphertext before writing: in and out may be the same bytes.
        if (!enciphering) std::memcpy(cipherText.data(), in.data() + at, kCipherBlock);
        for (std::size_t i = 0; i < kCipherBlock; ++i) out[at + i] = in[at + i] ^ reg_[i];
        if (enciphering) std::memcpy(cipherText.data(), out.data() + at, kCipherBlock);
        // Both directions feed back ciphertext, which keeps their registers in step.
        reg_ = cipherText;
    }
    if (whole < in.size()) {
        key_.encrypt(reg_.data(), reg_.data());
        for (std::size_t i = whole; i < in.size(); ++i) out[i] = in[i] ^ reg_[i - whole];
    }
    explicit_bzero(cipherText.data(), cipherText.size());
}

}  // namespace qv::core
