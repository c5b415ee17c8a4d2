#include "language/values/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv::lang {

namespace {

__extension__ typedef unsigned __int128 Wide;

// v * 10^(14 - e10) = m * 10^k / 2^s in integers, rounded half to even on the exact value as
// printf rounds; false when that is not 15 digits (the estimate of e10 was one off) or does
// not fit.
bool scaledDigits(std::uint64_t m, int s, int e10, std::uint64_t& q, int& off) {
    static constexpr std::uint64_t kTens[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                              10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                              100000000000ull, 1000000000000ull, 10000000000000ull,
                                              100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                              100000000000000000ull, 1000000000000000000ull};
    off = 0;
    const int k = 14 - e10;
    if (k < 0 || k > 22) return false;
    const Wide scale = k <= 18 ? Wide{kTens[k]} : Wide{kTens[18]} * kTens[k - 18];
    const Wide n = Wide{m} * scale;  // below 2^53 * 10^22 < 2^127
    Wide whole = n >> s;
    const Wide rest = n - (whole << s), half = Wide{1} << (s - 1);
    off = whole >= kTens[15] ? 1 : whole < kTens[14] ? -1 : 0;
    if (off != 0) return false;
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    q = static_cast<std::uint64_t>(whole);
    return true;
}

}  // namespace

void significantDigits(double v, char (&digits)[15], int& exponent) {
    // v = m / 2^s with m below 2^53: exact in integers while s is small enough for 128 bits.
    int e2 = 0;
    const double f = std::frexp(v, &e2);
    const auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    const int s = 53 - e2;
    if (v > 0 && std::isfinite(v) && s > 0 && s <= 126) {
        int e10 = static_cast<int>(std::floor(std::log10(v)));
        std::uint64_t q = 0;
        int off = 0;
        bool ok = scaledDigits(m, s, e10, q, off);
        if (!ok && off != 0) ok = scaledDigits(m, s, e10 += off, q, off);
        if (ok) {
            if (q == 1000000000000000ull) {  // rounded up into the next power of ten
                q /= 10;
                ++e10;
            }
            for (int i = 14; i >= 0; --i, q /= 10) digits[i] = static_cast<char>('0' + q % 10);
            exponent = e10;
            return;
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    // buf: d.dddddddddddddde[+-]xx
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    exponent = std::atoi(buf + 17);
}

namespace {

// The decimal digits of |value| rounded half away from zero to `dec` decimals, taking the
// value at 15 significant digits first so that 1.005 rounds as written.
struct Decimal {
    bool negative = false;
    std::string intPart;   // no leading zeros; empty for 0
    std::string fracPart;  // exactly dec digits
};

Decimal toDecimal(double value, int dec) {
    Decimal out;
    char first[15];
    int exponent = 0;
    significantDigits(std::fabs(value), first, exponent);
    std::string digits(first, 15);
    // digits represent 0.d1d2... x 10^(exponent+1)
    int pointPos = exponent + 1;  // digits before the point
    // Pad so that the point and dec decimals exist.
    if (pointPos < 0) {
        digits.insert(0, static_cast<std::size_t>(-pointPos), '0');
        pointPos = 0;
    }
    const std::size_t need = static_cast<std::size_t>(pointPos + dec);
    if (digits.size() < need + 1) digits.append(need + 1 - digits.size(), '0');
    const bool roundUp = digits[need] >= '5';
    digits.resize(need);
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++pointPos;
            }
        }
        if (digits.empty()) {
            digits = "1";
            ++pointPos;
        }
    }
    out.intPart = digits.substr(0, static_cast<std::size_t>(pointPos));
    out.fracPart = digits.substr(static_cast<std::size_t>(pointPos));
    std::size_t nz = out.intPart.find_first_not_of('0');
    out.intPart = nz == std::string::npos ? std::string() : out.intPart.substr(nz);
    const bool zero = out.intPart.empty() && out.fracPart.find_first_not_of('0') == std::string::npos;
    out.negative = value < 0 && !zero;
    return out;
}

}  // namespace

core::CurrencySettings& numberSettings() {
    static core::CurrencySettings settings;
    return settings;
}

std::string CvtLogicalToStr(int value, std::int32_t dsize) {
    if (dsize == 3) return std::string(value == 1 ? TrueShort : FalseShort);
    return std::string(value == 1 ? TrueStr : FalseStr);
}

std::string CvtBCDToStr(std::span<const std::uint8_t> bytes, int decimals) {
    std::string out;
    auto digit = [](unsigned nibble) { return nibble <= 9 ? static_cast<char>('0' + nibble) : '0'; };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned hi = bytes[i] >> 4, lo = bytes[i] & 0x0F;
        if (i == 0 && hi == 14)
            out.push_back('-');
        else
            out.push_back(digit(hi));
        out.push_back(digit(lo));
        const std::size_t toCome = bytes.size() - i - 1;
        if (decimals > 0 && 2 * toCome == static_cast<std::size_t>(decimals)) out.push_back('.');
    }
    return out;
}

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                             1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

// The common case without going through text: the value scaled to its decimals is well
// inside the exactly representable integers. The nudge of a few ulps makes halves that
// binary cannot hold (1.005) round up, as they do at 15 significant digits.
bool roundFast(double value, std::int32_t dsize, int dec, double& out) {
    const double scaled = std::fabs(value) * kPow10[dec];
    if (!(scaled < 1e15)) return false;
    const double rounded = std::round(scaled * (1.0 + 4 * std::numeric_limits<double>::epsilon()));
    if (rounded == 0) {
        out = 0.0;
        return true;
    }
    // Text length: sign, integer digits (none for 0: no leading zero), point and decimals.
    const double whole = std::floor(rounded / kPow10[dec]);
    int intDigits = 0;
    while (intDigits < 20 && whole >= kPow10[intDigits]) ++intDigits;
    const std::int32_t length = (value < 0 ? 1 : 0) + intDigits + (dec > 0 ? 1 + dec : 0);
    out = length > dsize ? 0.0 : std::copysign(rounded / kPow10[dec], value);
    return true;
}

}  // namespace

double roundToField(double value, std::int32_t dsize, int dec) {
    if (!std::isfinite(value) || dsize <= 0) return 0.0;
    if (dec < 0) dec = 0;
    if (dec > 8) dec = 8;
    if (double fast; roundFast(value, dsize, dec, fast)) return fast;
    const Decimal d = toDecimal(value, dec);
    // The picture has no leading zero before the point and no thousands separators.
    std::string text;
    if (d.negative) text.push_back('-');
    text += d.intPart;
    if (dec > 0) {
        text.push_back('.');
        text += d.fracPart;
    }
    if (text.empty() || text == "-" || text.size() > static_cast<std::size_t>(dsize)) return 0.0;
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    return (end && *end == 0) ? back : 0.0;
}

namespace {
constexpr int clampDec(int dec) { return dec < 0 ? 0 : dec > 8 ? 8 : dec; }
// As the number's text of the fast path counts it: the sign, the integer digits, the point and decimals.
constexpr double wholeLimit(std::int32_t dsize, int dec, bool negative) {
    const std::int32_t digits = dsize - (negative ? 1 : 0) - (dec > 0 ? 1 + dec : 0);
    return digits < 0 ? 0.0 : digits >= 20 ? std::numeric_limits<double>::infinity() : kPow10[digits];
}
}  // namespace

RoundLimits roundLimits(std::int32_t dsize, int dec) {
    dec = clampDec(dec);
    return {kPow10[dec], {wholeLimit(dsize, dec, false), wholeLimit(dsize, dec, true)}};
}

std::string formatFixed(double value, std::int32_t precision, int dec) {
    if (!std::isfinite(value)) return value != value ? "NAN" : (value > 0 ? "INF" : "-INF");
    if (dec < 0) dec = 0;
    if (dec > 18) dec = 18;
    if (precision > 15 || precision <= 0) precision = 15;
    const Decimal d = toDecimal(value, dec);
    if (d.intPart.size() > static_cast<std::size_t>(precision)) {
        // Scientific: mantissa of `precision` digits, trailing zeros dropped, exponent as "E20".
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", precision - 1, value);
        std::string s = buf;
        const auto e = s.find('E');
        std::string mant = s.substr(0, e), ex = s.substr(e + 1);
        if (mant.find('.') != std::string::npos) {
            while (mant.back() == '0') mant.pop_back();
            if (mant.back() == '.') mant.pop_back();
        }
        const bool negExp = ex[0] == '-';
        ex = ex.substr(1);
        ex.erase(0, std::min(ex.find_first_not_of('0'), ex.size() - 1));
        return mant + "E" + (negExp ? "-" : "") + ex;
    }
    std::string text;
    if (d.negative) text.push_back('-');
    text += d.intPart.empty() ? "0" : d.intPart;
    if (dec > 0) {
        text.push_back(numberSettings().decimalSeparator);
        text += d.fracPart;
    }
    return text;
}

std::string padLeft(std::string_view text, std::size_t width, char fill) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), fill) + std::string(text);
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

std::string_view trim(std::string_view text) {
    text = trimRight(text);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
        if (v > (std::int64_t{1} << 40)) return std::nullopt;
    }
    return neg ? -v : v;
}

double currstrtofloat(std::string_view text) {
    const double v = core::currstrtofloat(trim(text), numberSettings());
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace qv::lang
