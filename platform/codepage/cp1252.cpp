/*
 * Converts text between CP1252 and UTF-8 one character at a time and folds case on CP1252 bytes.
 * Both directions rest on one table for 0x80..0x9F; outside it a byte and its code point have the
 * same value. The conversions from UTF-8 share one decoding loop that hands each outcome to a
 * sink, so the lossy and the exact form differ only in what they do when no byte comes back.
 */
#include "platform/codepage/codepage.h"

#include <algorithm>
#include <array>

namespace qv::platform {
namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The sink gets nullopt both for a malformed sequence and for a character CP1252 lacks. The loop
// ends because decodeUtf8 moves pos on by at least one byte even when it fails.
template <class Sink>
void convertFromUtf8(std::string_view utf8, Sink&& sink) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = decodeUtf8(utf8, pos);
        sink(c ? unicodeToCp1252(*c) : std::nullopt);
    }
}

}  // namespace

char32_t cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

std::optional<unsigned char> unicodeToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    // The place in the table is the byte's distance from 0x80: U+20AC at index 0 gives 0x80,
    // U+0178 at index 31 gives 0x9F. U+0080 is not in the table and gives nullopt.
    const auto it = std::find(kHigh.begin(), kHigh.end(), c);
    if (it == kHigh.end()) return std::nullopt;
    return static_cast<unsigned char>(0x80 + (it - kHigh.begin()));
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char b : bytes) appendUtf8(out, cp1252ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

std::string utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    convertFromUtf8(utf8, [&](std::optional<unsigned char> b) { out.push_back(b ? static_cast<char>(*b) : '?'); });
    return out;
}

std::optional<std::string> utf8ToCp1252Exact(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    bool lost = false;
    convertFromUtf8(utf8, [&](std::optional<unsigned char> b) {
        if (b) out.push_back(static_cast<char>(*b));
        else lost = true;
    });
    if (lost) return std::nullopt;
    return out;
}

unsigned char cp1252Upper(unsigned char b) {
    if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 0x20);
    // Capitals lie 0x20 lower, so 0xE9 becomes 0xC9. 0xF7 is the division sign and would turn into
    // the multiplication sign 0xD7.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 0x20);
    switch (b) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return b;
    }
}

std::string cp1252ToUpper(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out) c = static_cast<char>(cp1252Upper(static_cast<unsigned char>(c)));
    return out;
}

bool cp1252EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (cp1252Upper(static_cast<unsigned char>(a[i])) != cp1252Upper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace qv::platform
