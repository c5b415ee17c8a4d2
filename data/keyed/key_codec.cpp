/*
 * Rewrites raw key segments so that a plain byte comparison orders them, with the encoded segment
 * as long as the raw one. Records supply segments from their own offsets, a caller's value
 * supplies them back to back, and both run through encodeSegment, so equal values give equal bytes
 * whichever way they came. Null keys are recognised only on the record path, before the output is
 * touched.
 */
#include "data/keyed/key_codec.h"

#include "platform/codepage/codepage.h"

#include <cstring>

namespace qv::data::keyed {
namespace {

// Little-endian integer bytes to big-endian with the sign bit flipped (signed) or not.
void encodeInteger(const std::uint8_t* raw, std::size_t len, bool isSigned, std::uint8_t* out) {
    for (std::size_t i = 0; i < len; ++i) out[i] = raw[len - 1 - i];
    // Flipping the sign bit puts negatives first: in 16 bits, -1 becomes 7F FF and 1 becomes 80
    // 01.
    if (isSigned) out[0] ^= 0x80;
}

void encodeFloat(const std::uint8_t* raw, std::size_t len, std::uint8_t* out) {
    for (std::size_t i = 0; i < len; ++i) out[i] = raw[len - 1 - i];
    // A negative float grows in magnitude as its value falls, so all its bits are inverted; a
    // positive one only gains the top bit. As 4-byte floats, -2.0 gives 3FFFFFFF, -1.0 gives
    // 407FFFFF and 1.0 gives BF800000.
    if (out[0] & 0x80) {
        for (std::size_t i = 0; i < len; ++i) out[i] = std::uint8_t(~out[i]);
    } else {
        out[0] ^= 0x80;
    }
}

void encodeSegment(const Segment& seg, const std::uint8_t* raw, std::uint8_t* out) {
    const std::size_t len = seg.length;
    const bool fold = seg.flags & key_flag::CaseInsensitive;
    switch (seg.type) {
        case KeyType::String:
            for (std::size_t i = 0; i < len; ++i) out[i] = fold ? platform::cp1252Upper(raw[i]) : raw[i];
            break;
        case KeyType::ZString: {
            // Bytes after the terminator are written as zero, so leftovers in the field can't make
            // equal strings differ.
            bool ended = false;
            for (std::size_t i = 0; i < len; ++i) {
                if (raw[i] == 0) ended = true;
                out[i] = ended ? 0 : (fold ? platform::cp1252Upper(raw[i]) : raw[i]);
            }
            break;
        }
        case KeyType::LString: {
            // characters padded to length - 1, then the count, so "AB" sorts before "AB\0".
            const std::size_t room = len - 1;
            // A count byte beyond the segment is cut to the room: length 5 with count 9 reads 4
            // characters.
            const std::size_t n = raw[0] < room ? raw[0] : room;
            for (std::size_t i = 0; i < room; ++i) out[i] = i < n ? (fold ? platform::cp1252Upper(raw[1 + i]) : raw[1 + i]) : 0;
            out[room] = std::uint8_t(n);
            break;
        }
        case KeyType::Integer:
        case KeyType::AutoIncrement: encodeInteger(raw, len, true, out); break;
        case KeyType::Logical:
        case KeyType::UnsignedBinary: encodeInteger(raw, len, false, out); break;
        case KeyType::Float: encodeFloat(raw, len, out); break;
        case KeyType::Date:  // day, month, year (16 bits)
            out[0] = raw[3];
            out[1] = raw[2];
            out[2] = raw[1];
            out[3] = raw[0];
            break;
        case KeyType::Time:  // hundredths, seconds, minutes, hours
            for (std::size_t i = 0; i < 4; ++i) out[i] = raw[3 - i];
            break;
    }
    // Inverting comes last, over the finished ascending form, so one step reverses the order of
    // any type.
    if (seg.flags & key_flag::Descending)
        for (std::size_t i = 0; i < len; ++i) out[i] = std::uint8_t(~out[i]);
}

// Compares raw bytes, before case folding or sign flipping.
bool segmentIsNull(const Segment& seg, const std::uint8_t* raw) {
    for (std::size_t i = 0; i < seg.length; ++i)
        if (raw[i] != seg.nullValue) return false;
    return true;
}

}  // namespace

bool encodeKeyFromRecord(const KeyDef& key, const std::uint8_t* record, std::string& out) {
    if (key.nullAll || key.nullAny) {
        bool all = true, any = false;
        for (const auto& seg : key.segments) {
            const bool n = segmentIsNull(seg, record + seg.offset);
            all = all && n;
            any = any || n;
        }
        // With nullAll a key of one null and one filled segment is still indexed; with nullAny it
        // is not. On false, out keeps its old contents.
        if ((key.nullAll && all) || (key.nullAny && any)) return false;
    }
    out.resize(key.length);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    for (const auto& seg : key.segments) {
        encodeSegment(seg, record + seg.offset, dst);
        dst += seg.length;
    }
    return true;
}

void encodeKeyFromValue(const KeyDef& key, const std::uint8_t* value, std::string& out) {
    out.resize(key.length);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    for (const auto& seg : key.segments) {
        encodeSegment(seg, value, dst);
        value += seg.length;
        dst += seg.length;
    }
}

void rawKeyFromRecord(const KeyDef& key, const std::uint8_t* record, std::uint8_t* out) {
    for (const auto& seg : key.segments) {
        std::memcpy(out, record + seg.offset, seg.length);
        out += seg.length;
    }
}

}  // namespace qv::data::keyed
