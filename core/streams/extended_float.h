#pragma once
// The 80-bit extended floating values of component streams, converted by hand: the host's
// long double need not be that format.

#include <array>
#include <cstdint>

namespace qv::core {

// Sign, 15-bit exponent (bias 16383) and a 64-bit mantissa with its integer bit, little-endian.
double extendedToDouble(const std::array<std::uint8_t, 10>& bytes);
std::array<std::uint8_t, 10> doubleToExtended(double value);

}  // namespace qv::core
