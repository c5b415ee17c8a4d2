#include "platform/codepage/codepage.h"

namespace qv::platform {

void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A malformed sequence swallows its lead byte and the continuation bytes that were still
// plausible, so "\xE2\x82" followed by 'A' gives one replacement and then the 'A'.
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos++);
    if (lead < 0x80) return lead;
    int more = 0;
    char32_t c = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1; c = lead & 0x1F; lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2; c = lead & 0x0F; lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3; c = lead & 0x07; lowest = 0x10000;
    } else {
        return std::nullopt;
    }
    for (int i = 0; i < more; ++i) {
        if (pos >= s.size() || (byte(pos) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(pos) & 0x3F);
        ++pos;
        // Reject overlong forms, surrogates and values past U+10FFFF as soon as the second
        // byte shows them, so the bytes after are read afresh.
        if (i == 0) {
            const char32_t partialLow = lowest >> (6 * (more - 1));
            const char32_t partial = c;
            if (partial < partialLow) return std::nullopt;
            if (more == 2 && partial >= (0xD800 >> 6) && partial <= (0xDFFF >> 6)) return std::nullopt;
            if (more == 3 && partial > (0x10FFFF >> 12)) return std::nullopt;
        }
    }
    return c;
}

}  // namespace qv::platform
