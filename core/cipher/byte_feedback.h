#pragma once
// 8-bit cipher feedback, as the enciphered strings use it: per byte T := E(R), out := in XOR T[0],
// R := R shifted left one byte with the ciphertext byte appended.

#include "core/cipher/twofish_key.h"

#include <span>

namespace qv::core {

class ByteFeedback {
public:
    explicit ByteFeedback(const TwofishKey& key) : key_(key), reg_(key.iv()) {}
    ~ByteFeedback();
    ByteFeedback(const ByteFeedback&) = delete;
    ByteFeedback& operator=(const ByteFeedback&) = delete;

    void encipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    void decipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
    void run(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool enciphering);
    const TwofishKey& key_;
    CipherBlock reg_;
};

}  // namespace qv::core
