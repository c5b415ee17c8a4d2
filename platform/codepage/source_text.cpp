/*
 * Decides whether source bytes are CP1252 already or UTF-8 to be converted, and converts the
 * latter while counting lines. Conversion stops at the first character that has no place in
 * CP1252; the result then holds its line and bytes beside the text converted up to there.
 */
#include "platform/codepage/source_text.h"

#include "platform/codepage/codepage.h"

#include <algorithm>
#include <optional>

namespace qv::platform {

namespace {

bool validUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size())
        if (!decodeUtf8(bytes, pos)) return false;
    return true;
}

}  // namespace

SourceText sourceTextToCp1252(std::string_view bytes) {
    SourceText out;
    // A byte-order mark says UTF-8, whatever follows it.
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    if (bom) bytes.remove_prefix(3);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Without a mark, 0xE9 before a space is not valid UTF-8 and the bytes stay as they are, while
    // 0xC3 0xA9 is valid and becomes 0xE9 below.
    if (ascii || (!bom && !validUtf8(bytes))) {
        out.cp1252 = std::string(bytes);
        return out;
    }
    out.cp1252.reserve(bytes.size());
    int line = 1;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        const std::optional<char32_t> c = decodeUtf8(bytes, pos);
        if (!c) {
            // Only after a byte-order mark: a broken sequence.
            out.badLine = line;
            out.badCharacter = std::string(bytes.substr(start, 1));
            return out;
        }
        // Only a line feed counts, so CR LF is one line.
        if (*c == U'\n') ++line;
        // C1 controls have no CP1252 character of their own.
        if (const auto b = unicodeToCp1252(*c); b && !(*c >= 0x80 && *c < 0xA0)) {
            out.cp1252 += static_cast<char>(*b);
        } else {
            out.badLine = line;
            out.badCharacter = std::string(bytes.substr(start, pos - start));
            return out;
        }
    }
    return out;
}

}  // namespace qv::platform
