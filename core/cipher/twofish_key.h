#pragma once
// Key setup shared by every cipher mode: SHA-1 of the phrase as a 160-bit Twofish key (padded
// with zeros to 192 bits) and the starting register E(0). The key material is wiped when the
// object goes.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace qv::core {

inline constexpr std::size_t kCipherBlock = 16;
using CipherBlock = std::array<std::uint8_t, kCipherBlock>;

class TwofishKey {
public:
    explicit TwofishKey(std::string_view phrase);
    ~TwofishKey();
    TwofishKey(const TwofishKey&) = delete;
    TwofishKey& operator=(const TwofishKey&) = delete;

    // out := E(in); in and out may be the same block.
    void encrypt(const std::uint8_t* in, std::uint8_t* out) const;
    // E(16 zero bytes): where every feedback register starts.
    const CipherBlock& iv() const { return iv_; }

    // Raw 16/24/32-byte key, for checking the block cipher against published vectors.
    static std::unique_ptr<TwofishKey> fromRawKey(std::span<const std::uint8_t> key);

private:
    struct Raw {};
    TwofishKey(Raw, std::span<const std::uint8_t> key);
    void setKey(std::span<const std::uint8_t> key);

    struct Context;
    std::unique_ptr<Context> ctx_;
    CipherBlock iv_{};
};

}  // namespace qv::core
