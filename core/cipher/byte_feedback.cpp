#include "core/cipher/byte_feedback.h"

#include <cassert>
#include <cstring>
#include <string.h>

namespace qv::core {

ByteFeedback::~ByteFeedback() { explicit_bzero(reg_.data(), reg_.size()); }

void ByteFeedback::encipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    run(in, out, true);
}

void ByteFeedback::decipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    run(in, out, false);
}

void ByteFeedback::run(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool enciphering) {
    assert(in.size() == out.size());
    CipherBlock t;
    for (std::size_t i = 0; i < in.size(); ++i) {
        key_.encrypt(reg_.data(), t.data());
        const std::uint8_t inByte = in[i];
        const std::uint8_t outByte = static_cast<std::uint8_t>(inByte ^ t[0]);
        out[i] = outByte;
        std::memmove(reg_.data(), reg_.data() + 1, kCipherBlock - 1);
        reg_[kCipherBlock - 1] = enciphering ? outByte : inByte;
    }
    explicit_bzero(t.data(), t.size());
}

}  // namespace qv::core
