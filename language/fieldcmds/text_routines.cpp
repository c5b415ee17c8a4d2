/*
 * Edits fixed-length text in place: the span never grows or shrinks, so characters pushed past its
 * end are lost and vacated places are filled. Positions count from 1 and are turned into offsets
 * inside each routine. The measuring functions work on bytes and supply the lengths that
 * justifying and trimming build on.
 */
#include "language/fieldcmds/text_routines.h"

#include "platform/codepage/codepage.h"

#include <algorithm>
#include <vector>

namespace qv::lang {


void InsertChrs(TextBytes text, std::int32_t pos, std::int32_t count) {
    if (pos < 1 || count < 1 || static_cast<std::size_t>(pos) > text.size()) return;
    const std::size_t from = static_cast<std::size_t>(pos - 1);
    const std::size_t left = text.size() - from;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n >= left) {
        std::fill(text.begin() + from, text.end(), ' ');
        return;
    }
    // Source and destination overlap, so the copy runs from the back. "ABCDE" with pos 2 and count
    // 2 becomes "A  BC", and D and E drop off.
    std::move_backward(text.begin() + from, text.end() - n, text.end());
    std::fill(text.begin() + from, text.begin() + from + n, ' ');
}

void DeleteChrs(TextBytes text, std::int32_t pos, std::int32_t count, std::uint8_t fill) {
    if (pos < 1 || count < 1 || static_cast<std::size_t>(pos) > text.size()) return;
    const std::size_t from = static_cast<std::size_t>(pos - 1);
    const std::size_t left = text.size() - from;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n >= left) {
        std::fill(text.begin() + from, text.end(), fill);
        return;
    }
    // Moving to the left is done front to back for the same overlap reason: "ABCDE" with pos 2,
    // count 2 and a blank fill becomes "ADE  ".
    std::move(text.begin() + from + n, text.end(), text.begin() + from);
    std::fill(text.end() - n, text.end(), fill);
}

// Text of blanks alone gives its full size. A result of 0 is harmless to r_trim, as DeleteChrs
// ignores a count below 1.
std::int32_t GetLeadingSpaces(std::span<const std::uint8_t> text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] <= 32) ++i;
    return static_cast<std::int32_t>(i);
}

std::int32_t GetActualSize(std::span<const std::uint8_t> text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] <= 32) --n;
    return static_cast<std::int32_t>(n);
}

// Unlike GetActualSize this keeps trailing blanks: "AB", a blank and a NUL measure 3 here and 2
// there.
std::int32_t GetActualSizeStr(std::span<const std::uint8_t> text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] < 32) --n;
    return static_cast<std::int32_t>(n);
}

void JustifyFld(TextBytes text, char how) {
    const auto lead = static_cast<std::size_t>(GetLeadingSpaces(text));
    const auto end = static_cast<std::size_t>(GetActualSize(text));
    // The characters are copied out because the fill below overwrites them. For all-blank text
    // lead is the size and end is 0, so min keeps the range empty instead of reversed.
    const std::vector<std::uint8_t> core(text.begin() + std::min(lead, end), text.begin() + end);
    const std::size_t room = text.size() - core.size();
    std::size_t at = 0;
    if (how == 'R') at = room;
    else if (how != 'L') at = room / 2;
    std::fill(text.begin(), text.end(), ' ');
    std::copy(core.begin(), core.end(), text.begin() + at);
}

void UpCaseFld(TextBytes text, bool keepQuoted) {
    // Holds the quote character that is open, or 0. Only the same character closes it, and an
    // unclosed quote leaves the rest of the text unchanged.
    std::uint8_t quote = 0;
    for (auto& c : text) {
        if (keepQuoted) {
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                continue;
            }
        }
        // The accented letters of the character set as well: "Müller" becomes "MÜLLER". Plain
        // letters inline: this runs over every byte of every UP.
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 0x20);
        else if (c >= 0x80) c = platform::cp1252Upper(c);
    }
}

std::size_t TrimBlanks(TextBytes text) {
    const auto kept = static_cast<std::size_t>(GetActualSize(text));
    std::fill(text.begin() + kept, text.end(), 0);
    return kept;
}

// A '0' gives 0, which r_insert accepts as a marker digit but then rejects as a value number,
// ending its loop.
std::int32_t CnvtStrToInt(std::span<const std::uint8_t> chars) {
    if (chars.empty() || chars[0] < '0' || chars[0] > '9') return -1;
    return chars[0] - '0';
}

}  // namespace qv::lang
