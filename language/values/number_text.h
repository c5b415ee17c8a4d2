#pragma once
// Numbers, logicals and packed decimals as texts, and the rounding of numbers into
// their display size.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/shared/string_helpers.h"

namespace qv::lang {

// The platform's number format, set at start-up.
core::CurrencySettings& numberSettings();

inline constexpr std::string_view TrueStr = "True ";
inline constexpr std::string_view FalseStr = "False";
inline constexpr std::string_view TrueShort = ".T.";
inline constexpr std::string_view FalseShort = ".F.";

// Size 3 gives the short texts; only the value 1 counts as true.
std::string CvtLogicalToStr(int value, std::int32_t dsize);

// Two digits per byte, high nibble first; a first high nibble 14 is '-', 15 is '0'; a point
// where twice the bytes still to come equals the decimals.
std::string CvtBCDToStr(std::span<const std::uint8_t> bytes, int decimals);

// The fifteen significant digits and the power of ten of the first that "%.14e" prints for a
// finite value of at least 0, without printf where the value allows.
void significantDigits(double v, char (&digits)[15], int& exponent);

// The value of a number field of this display size and decimals: rounded to the decimals,
// and 0 when its text (sign included) does not fit the display size.
double roundToField(double value, std::int32_t dsize, int dec);
// The same for a field whose limits were worked out once: the scale 10^dec and the whole
// parts from which a positive (whole[0]) or negative (whole[1]) value no longer fits.
struct RoundLimits {
    double scale = 1;
    double whole[2] = {};
};
RoundLimits roundLimits(std::int32_t dsize, int dec);
// Inline, with the rounding done in integers: it runs on every store into a number field.
inline double roundToField(double value, std::int32_t dsize, int dec, const RoundLimits& limits) {
    if (!__builtin_isfinite(value) || dsize <= 0) return 0.0;
    const double magnitude = value < 0 ? -value : value;
    const double scaled = magnitude * limits.scale;
    if (!(scaled < 1e15)) return roundToField(value, dsize, dec);
    // std::round of a non-negative value below 2^53, exactly: the part after the point of a
    // number this size is an exact difference.
    const double x = scaled * (1.0 + 4 * std::numeric_limits<double>::epsilon());
    double rounded = static_cast<double>(static_cast<std::int64_t>(x));
    if (x - rounded >= 0.5) rounded += 1;
    if (rounded == 0) return 0.0;
    const double q = rounded / limits.scale;
    const double whole = static_cast<double>(static_cast<std::int64_t>(q));   // floor: q >= 0
    if (whole >= limits.whole[value < 0 ? 1 : 0]) return 0.0;
    return value < 0 ? -q : q;
}

// Fixed notation with dec decimals and at most `precision` significant digits before the
// point; scientific beyond that. Not padded.
std::string formatFixed(double value, std::int32_t precision, int dec);

// Right-justified in a width (longer texts are not cut).
std::string padLeft(std::string_view text, std::size_t width, char fill = ' ');

// A decimal integer with optional leading blanks and sign; nullopt when it is not one.
std::optional<std::int64_t> parseInteger(std::string_view text);
// The shared conversion with this layer's number settings, on the trimmed text; infinities
// and NaN texts give 0, so a program never sees a non-finite number from a field.
double currstrtofloat(std::string_view text);

// Without trailing blanks and control characters.
std::string_view trimRight(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace qv::lang
