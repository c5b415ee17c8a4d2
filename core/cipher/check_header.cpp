/*
 * Builds, writes and reads a header of two 32-bit words, stored low byte first whatever the
 * machine's own byte order. A random header carries the same word twice.
 */
#include "core/cipher/check_header.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace qv::core {

namespace {
void putLe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t getLe32(const std::uint8_t* at) {
    // Each byte is widened to unsigned before the shift, since a promoted int could overflow at 24
    // bits.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

std::uint16_t randomHalf() {
    // Uniform in 0..65534: 65535 itself is redrawn.
    for (;;) {
        std::uint16_t v = 0;
        ssize_t got = getrandom(&v, sizeof v, 0);
        // A short or interrupted read falls through and draws again; any other error throws.
        if (got == static_cast<ssize_t>(sizeof v)) {
            if (v != 0xFFFF) return v;
        } else if (got < 0 && errno != EINTR) {
            throw std::runtime_error("no random source");
        }
    }
}
}  // namespace

std::array<std::uint8_t, CheckHeader::kSize> CheckHeader::encode() const {
    std::array<std::uint8_t, kSize> bytes{};
    putLe32(bytes.data() + kW1Offset, W1);
    putLe32(bytes.data() + kW2Offset, W2);
    return bytes;
}

CheckHeader CheckHeader::decode(std::span<const std::uint8_t, kSize> bytes) {
    return {getLe32(bytes.data() + kW1Offset), getLe32(bytes.data() + kW2Offset)};
}

CheckHeader CheckHeader::random() {
    const std::uint32_t low = randomHalf();
    const std::uint32_t high = randomHalf();
    // High 0x1234 and low 0xABCD give 0x1234ABCD. As neither half can be 0xFFFF, the word is never
    // 0xFFFFFFFF.
    const std::uint32_t word = high << 16 | low;
    return {word, word};
}

}  // namespace qv::core
