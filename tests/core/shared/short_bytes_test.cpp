// The short-run byte routines against the library ones they stand in for, at every length
// around their word sizes. Each run sits in an allocation of exactly its own size, so that a
// read past either end shows under the sanitizer.
#include "core/shared/short_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qv::core;

std::unique_ptr<std::uint8_t[]> exact(const std::string& text) {
    auto p = std::make_unique<std::uint8_t[]>(text.size() ? text.size() : 1);
    std::memcpy(p.get(), text.data(), text.size());
    return p;
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

std::size_t naiveTrim(const std::string& t) {
    std::size_t n = t.size();
    while (n > 0 && static_cast<unsigned char>(t[n - 1]) <= ' ') --n;
    return n;
}

// Texts of every length to 40 with blanks, control characters, a space's neighbours and bytes
// above 127 at the places the word routines split on.
std::vector<std::string> texts() {
    std::vector<std::string> out;
    const std::string fill = "AB\x7F" "C\x21" "D\xE9\x80Z0";
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string t;
        for (std::size_t k = 0; k < n; ++k) t.push_back(fill[k % fill.size()]);
        out.push_back(t);
        for (const char tail : {' ', '\0', '\t', '\x20'}) {
            for (std::size_t blanks = 1; blanks <= 17 && blanks <= n; blanks += 4) {
                std::string b = t;
                for (std::size_t k = n - blanks; k < n; ++k) b[k] = tail;
                out.push_back(b);
            }
        }
        out.push_back(std::string(n, ' '));
        out.push_back(std::string(n, '\x21'));
        out.push_back(std::string(n, '\xA0'));
    }
    return out;
}

TEST(ShortBytes, TrimmedLengthDropsEveryTrailingByteAtOrBelowASpace) {
    for (const std::string& t : texts()) {
        const auto p = exact(t);
        EXPECT_EQ(bytes::trimmedLength(p.get(), t.size()), naiveTrim(t)) << '"' << t << '"';
    }
}

TEST(ShortBytes, CopyGivesTheSameBytesAsMemcpyAndWritesNoMore) {
    for (const std::string& t : texts()) {
        const auto src = exact(t);
        std::vector<std::uint8_t> dest(t.size() + 2, 0xEE);
        bytes::copy(dest.data() + 1, src.get(), t.size());
        EXPECT_EQ(dest.front(), 0xEE);
        EXPECT_EQ(dest.back(), 0xEE);
        EXPECT_EQ(std::string(dest.begin() + 1, dest.end() - 1), t);
    }
}

TEST(ShortBytes, FillSetsExactlyTheRun) {
    for (std::size_t n = 0; n <= 40; ++n) {
        std::vector<std::uint8_t> dest(n + 2, 0xEE);
        bytes::fill(dest.data() + 1, ' ', n);
        EXPECT_EQ(dest.front(), 0xEE);
        EXPECT_EQ(dest.back(), 0xEE);
        EXPECT_EQ(std::string(dest.begin() + 1, dest.end() - 1), std::string(n, ' ')) << n;
    }
}

TEST(ShortBytes, FindZeroFindsTheFirstNulOrTheLength) {
    for (std::size_t n = 0; n <= 40; ++n) {
        // None; one at each place; one with a 0x01 and a 0x80 before it (the word test's
        // false flags sit above a real zero, never below).
        for (std::size_t at = 0; at <= n; ++at) {
            std::string t(n, 'A');
            if (at < n) t[at] = '\0';
            if (at + 1 < n) t[at + 1] = '\x01';
            if (at >= 1) t[at - 1] = '\x80';
            const auto p = exact(t);
            EXPECT_EQ(bytes::findZero(p.get(), n), at) << n << " at " << at;
        }
    }
}

TEST(ShortBytes, CompareOrdersAsMemcmpWithBytesUnsigned) {
    const auto all = texts();
    for (const std::string& a : all) {
        // The same length: changed at the first, a middle and the last byte, up and down.
        for (std::size_t at : {std::size_t{0}, a.size() / 2, a.size() ? a.size() - 1 : 0}) {
            if (a.empty()) break;
            for (const int delta : {1, -1, 0x80}) {
                std::string b = a;
                b[at] = static_cast<char>(static_cast<unsigned char>(b[at]) + delta);
                const auto pa = exact(a), pb = exact(b);
                EXPECT_EQ(bytes::compare(pa.get(), pb.get(), a.size()), sign(std::memcmp(a.data(), b.data(), a.size())))
                    << '"' << a << "\" at " << at << " by " << delta;
            }
        }
        const auto pa = exact(a);
        EXPECT_EQ(bytes::compare(pa.get(), pa.get(), a.size()), 0);
    }
}

TEST(ShortBytes, LoadShortTakesExactlyTheFirstBytes) {
    const std::string t = "\x01\x02\x03\x04\x05\x06\x07\x08";
    for (std::size_t n = 0; n <= 8; ++n) {
        const auto p = exact(t.substr(0, n));
        std::uint64_t want = 0;
        std::memcpy(&want, t.data(), n);
        EXPECT_EQ(bytes::loadShort(p.get(), n), want) << n;
    }
}

}  // namespace
