#pragma once
// Byte runs of the length program texts usually have (a few to a few dozen bytes), copied,
// compared and trimmed without a library call: in an expression step the call costs more
// than the work. Every load stays inside the run it reads.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv::core::bytes {

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The first n (at most 8) bytes as a little-endian number, the rest zero.
inline std::uint64_t loadShort(const std::uint8_t* p, std::size_t n) {
    if (n >= 4) {
        // Two loads that overlap in the middle; the shared bytes agree.
        const std::uint64_t lo = load32(p), hi = load32(p + n - 4);
        return lo | hi << (8 * (n - 4));
    }
    if (n == 0) return 0;
    return std::uint64_t{p[0]} | std::uint64_t{p[n / 2]} << (8 * (n / 2)) | std::uint64_t{p[n - 1]} << (8 * (n - 1));
}

// memcpy for runs that do not overlap.
inline void copy(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
    if (n > 16) {
        std::memcpy(d, s, n);
    } else if (n >= 8) {
        const std::uint64_t a = load64(s), b = load64(s + n - 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        const std::uint32_t a = load32(s), b = load32(s + n - 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n > 0) {
        const std::uint8_t a = s[0], b = s[n / 2], c = s[n - 1];
        d[0] = a;
        d[n / 2] = b;
        d[n - 1] = c;
    }
}

// The sign of memcmp(a, b, n).
inline int compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    while (n >= 8) {
        const std::uint64_t x = load64(a), y = load64(b);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
        a += 8;
        b += 8;
        n -= 8;
    }
    const std::uint64_t x = __builtin_bswap64(loadShort(a, n)), y = __builtin_bswap64(loadShort(b, n));
    return x < y ? -1 : x > y ? 1 : 0;
}

// memset for short runs.
inline void fill(std::uint8_t* d, std::uint8_t c, std::size_t n) {
    const std::uint64_t w = 0x0101010101010101ULL * c;
    if (n > 16) {
        std::memset(d, c, n);
    } else if (n >= 8) {
        std::memcpy(d, &w, 8);
        std::memcpy(d + n - 8, &w, 8);
    } else if (n >= 4) {
        std::memcpy(d, &w, 4);
        std::memcpy(d + n - 4, &w, 4);
    } else if (n > 0) {
        d[0] = d[n / 2] = d[n - 1] = c;
    }
}

// The index of the first zero byte, or n when there is none.
inline std::size_t findZero(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
    std::size_t at = 0;
    for (; n - at >= 8; at += 8) {
        const std::uint64_t w = load64(p + at);
        // Bytes above the first zero may be flagged too; the lowest flag is exact.
        if (const std::uint64_t z = (w - ones) & ~w & high) return at + static_cast<std::size_t>(std::countr_zero(z) / 8);
    }
    while (at < n && p[at] != 0) ++at;
    return at;
}

// The length of the run without its trailing bytes at or below a space (blanks and control
// characters).
inline std::size_t trimmedLength(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, lift = 0x5F5F5F5F5F5F5F5FULL, high = 0x8080808080808080ULL;
    while (n >= 8) {
        const std::uint64_t w = load64(p + n - 8);
        // High bit of each byte above a space: 0x21..0x7F reach it by the addition (no byte
        // carries into the next), 0x80 and up have it already.
        const std::uint64_t kept = (((w & low7) + lift) | w) & high;
        if (kept) return n - 8 + static_cast<std::size_t>((63 - std::countl_zero(kept)) / 8) + 1;
        n -= 8;
    }
    while (n > 0 && p[n - 1] <= ' ') --n;
    return n;
}

}  // namespace qv::core::bytes
