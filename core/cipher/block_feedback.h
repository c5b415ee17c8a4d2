#pragma once
// Full-block cipher feedback, as the enciphered files use it. Each call is one piece:
// every whole 16-byte block is XORed with E(R) and R becomes the ciphertext block; a tail
// shorter than a block is XORed with the leading bytes of E(R), R := E(R), and no ciphertext is
// fed back. So the file header (8 bytes, one short piece) moves the register on by one
// encryption, and only the final piece of the content may have a tail.

#include "core/cipher/twofish_key.h"

#include <span>

namespace qv::core {

class BlockFeedback {
public:
    explicit BlockFeedback(const TwofishKey& key) : key_(key), reg_(key.iv()) {}
    ~BlockFeedback();
    BlockFeedback(const BlockFeedback&) = delete;
    BlockFeedback& operator=(const BlockFeedback&) = delete;

    // out.size() must equal in.size(); they may be the same bytes.
    void encipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    void decipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
    void run(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool enciphering);
    const TwofishKey& key_;
    CipherBlock reg_;
};

}  // namespace qv::core
