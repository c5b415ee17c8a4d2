#pragma once
// The 8 bytes in front of an enciphered file's content: two equal 32-bit words, enciphered.
// Deciphering them to two equal words is what proves the phrase.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::core {

struct CheckHeader {
    std::uint32_t W1 = 0;
    std::uint32_t W2 = 0;

    static constexpr std::size_t kSize = 8;
    static constexpr std::size_t kW1Offset = 0;
    static constexpr std::size_t kW2Offset = 4;

    std::array<std::uint8_t, kSize> encode() const;
    static CheckHeader decode(std::span<const std::uint8_t, kSize> bytes);
    bool matches() const { return W1 == W2; }

    // W1 = W2 = a fresh random word whose 16-bit halves each lie in 0..65534.
    static CheckHeader random();
};

}  // namespace qv::core
