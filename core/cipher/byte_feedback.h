#pragma once
// 8-bit cipher feedback, as the enciphered strings use it: per byte T := E(R), out := in XOR T[0],
// R := R shifted left one byte with the ciphertext byte appended. nettle's CFB-8 over the key's
// block cipher; R starts as the key's E(0) and carries over from one call to the next.

#include "core/cipher/twofish_key.h"

#include <span>

namespace qv::core {

class ByteFeedback {
public:
    explicit ByteFeedback(const TwofishKey& key) : key_(key), reg_(key.iv()) {}
    ~ByteFeedback();
    ByteFeedback(const ByteFeedback&) = delete;
    ByteFeedback& operator=(const ByteFeedback&) = delete;

    // out.size() must equal in.size(); they may be the same bytes.
    void encipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    void decipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
    const TwofishKey& key_;
    CipherBlock reg_;
};

}  // namespace qv::core
