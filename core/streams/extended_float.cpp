/*
 * Converts between a double and the ten bytes of an extended value. Both directions treat the last
 * two bytes as sign and exponent and the first eight as the mantissa, assembled by shifts, so the
 * host's byte order plays no part. Decoding rounds the 64-bit mantissa to a double's 53 bits;
 * encoding loses nothing of a finite value.
 */
#include "core/streams/extended_float.h"

#include <cmath>
#include <limits>

namespace qv::core {

double extendedToDouble(const std::array<std::uint8_t, 10>& b) {
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | b[static_cast<std::size_t>(i)];
    const unsigned se = static_cast<unsigned>(b[8]) | (static_cast<unsigned>(b[9]) << 8);
    const bool negative = (se & 0x8000u) != 0;
    const int exponent = static_cast<int>(se & 0x7FFFu);
    double v;
    if (exponent == 0x7FFF) {
        // The integer bit aside, a zero fraction is an infinity.
        v = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa == 0) {
        v = 0.0;
    } else {
        // Value = mantissa * 2^(exponent - 16383 - 63); ldexp handles what underflows or overflows.
        v = std::ldexp(static_cast<double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    }
    // Negating at the end keeps the sign of zero and infinity too.
    return negative ? -v : v;
}

std::array<std::uint8_t, 10> doubleToExtended(double value) {
    std::array<std::uint8_t, 10> b{};
    unsigned se = std::signbit(value) ? 0x8000u : 0u;
    std::uint64_t mantissa = 0;
    if (std::isnan(value)) {
        se |= 0x7FFFu;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        se |= 0x7FFFu;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0.0) {
        int e = 0;
        const double m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
        // 53 significant bits of a double fit the 64-bit mantissa exactly.
        mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
        // frexp scales to [0.5, 1) while the format has its integer bit set, hence e - 1: 1.0
        // gives m 0.5 and e 1, so mantissa 2^63 and exponent 16383.
        se |= static_cast<unsigned>(e - 1 + 16383);
    }
    for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    b[8] = static_cast<std::uint8_t>(se);
    b[9] = static_cast<std::uint8_t>(se >> 8);
    return b;
}

}  // namespace qv::core
