/*
 * Decodes a compiled screen format into text lines and field records. readScreenFormat first
 * settles the body, the bytes it may look at, then walks it by section tag: text and field
 * sections add to the result, colour sections are stepped over. The small readers do not check
 * bounds, so readFields makes sure a whole record is there before it calls them. What was read
 * before the bytes ran out is still returned, with cut set.
 */
#include "screens/cells/compiled_format.h"

#include <algorithm>

namespace qv::ui::cells {

namespace {

// Lowest byte first: 10 27 00 00 hex gives 10000. Four bytes from at must exist.
std::int32_t i32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TScrnFld fieldAt(std::span<const std::uint8_t> b, std::size_t at) {
    TScrnFld f;
    f.Typ = static_cast<char>(b[at]);
    f.Loc = i32(b, at + 1);
    f.Col = b[at + 5];
    f.Row = b[at + 6];
    f.dcolor = b[at + 7];
    f.picture = i32(b, at + 8);
    f.fld_offset = i32(b, at + 12);
    return f;
}

// Field records up to their ending byte 0; pos ends on that byte (or at the end when cut).
bool readFields(std::span<const std::uint8_t> b, std::size_t& pos, std::vector<TScrnFld>& out) {
    while (pos < b.size() && b[pos] != 0) {
        // A record is taken whole or not at all: with 10 bytes left, nothing is added.
        if (pos + ScrnFldSize > b.size()) {
            pos = b.size();
            return false;
        }
        out.push_back(fieldAt(b, pos));
        pos += ScrnFldSize;
    }
    return pos < b.size();
}

}  // namespace

ScreenFormat readScreenFormat(std::span<const std::uint8_t> constArea, std::size_t loc, bool sizeWord, bool pro30) {
    ScreenFormat fmt;
    if (loc >= constArea.size()) {
        fmt.cut = true;
        return fmt;
    }
    std::span<const std::uint8_t> body;
    if (sizeWord) {
        if (loc + 2 > constArea.size()) {
            fmt.cut = true;
            return fmt;
        }
        const std::size_t size = static_cast<std::size_t>(constArea[loc]) | static_cast<std::size_t>(constArea[loc + 1]) << 8;
        // The size counts its own two bytes, so 100 leaves 98. Sizes 0 and 1 would wrap around in
        // the subtraction; they give an empty body, which ends as cut.
        const std::size_t want = size >= 2 ? size - 2 : 0;
        const std::size_t have = std::min(constArea.size() - (loc + 2), MountBufferSize);
        fmt.sizeWordBounded = want > have;
        body = constArea.subspan(loc + 2, std::min(want, have));
    } else {
        // The old layout has no size: the buffer's worth is read.
        body = constArea.subspan(loc, std::min<std::size_t>(constArea.size() - loc, 6801));
    }
    std::size_t pos = 2;   // the field count is not used
    if (body.size() < 2) {
        fmt.cut = true;
        return fmt;
    }
    while (pos < body.size()) {
        const std::uint8_t tag = body[pos++];
        if (tag == 0xC2) {
            std::string line;
            bool inLine = false;
            for (;;) {
                if (pos >= body.size()) {
                    fmt.cut = true;
                    if (inLine) fmt.lines.push_back(line);
                    return fmt;
                }
                const std::uint8_t c = body[pos++];
                // A 0 ends the section at the start of a line; inside a line it is kept as a
                // character. A, B, 13, 13, 0 gives "AB", an empty line, then the end.
                if (c == 0 && !inLine) break;
                if (c == 13) {
                    fmt.lines.push_back(line);
                    line.clear();
                    inLine = false;
                    continue;
                }
                line.push_back(static_cast<char>(c));
                inLine = true;
            }
        } else if (tag == 0xC6) {
            if (!readFields(body, pos, fmt.fields)) {
                fmt.cut = true;
                return fmt;
            }
            ++pos;
        } else if (tag == 0xC3) {
            // Entries are five bytes long, and a 0 ends them where the next entry would start; in
            // the other four bytes it is skipped as data.
            if (pro30) ++pos;
            while (pos < body.size() && body[pos] != 0) pos += 5;
            if (pos >= body.size()) {
                fmt.cut = true;
                return fmt;
            }
            ++pos;
        } else {
            // 0 ends the format; so does any tag that is no section.
            return fmt;
        }
    }
    // The bytes ran out where a tag was due.
    fmt.cut = true;
    return fmt;
}

}  // namespace qv::ui::cells
