/*
 * Converts between the create buffer's 16-byte records and a FileLayout. Parsing checks each
 * record as it goes and derives the key definitions; writing lays the same records out again with
 * counts added. The stored form is the stat layout with zero counts and is read back by the create
 * parser, so a stored layout passes the same checks as a new one.
 */
#include "data/keyed/file_layout.h"

#include <cstring>

#include "data/keyed/byte_order.h"
#include "data/keyed/record_manager.h"

namespace qv::data::keyed {
namespace {

constexpr std::uint16_t kUnsupportedFlags = key_flag::AltCollating | key_flag::Supplemental;
// These bits describe the key as a whole, so later segments have to repeat the values of the
// first.
constexpr std::uint16_t kPerKeyFlags =
    key_flag::Duplicates | key_flag::Modifiable | key_flag::NullAll | key_flag::NullAny;

// Without ExtendedType the raw byte is ignored and the Binary flag alone picks the type. With it,
// the accepted numbers are exactly the KeyType enumerators, so the cast cannot make a value that
// lengthFits has no case for.
bool typeFromRaw(std::uint16_t flags, std::uint8_t raw, KeyType& out) {
    if (!(flags & key_flag::ExtendedType)) {
        out = (flags & key_flag::Binary) ? KeyType::UnsignedBinary : KeyType::String;
        return true;
    }
    switch (raw) {
        case 0: case 1: case 2: case 3: case 4: case 7: case 10: case 11: case 14: case 15:
            out = static_cast<KeyType>(raw);
            return true;
        default:
            return false;
    }
}

bool lengthFits(KeyType type, std::uint16_t len) {
    switch (type) {
        case KeyType::Integer: return len == 1 || len == 2 || len == 4 || len == 8;
        case KeyType::AutoIncrement: return len == 2 || len == 4 || len == 8;
        case KeyType::Float: return len == 4 || len == 8;
        case KeyType::Date:
        case KeyType::Time: return len == 4;
        case KeyType::Logical: return len == 1 || len == 2;
        case KeyType::LString:
        case KeyType::ZString: return len >= 2;
        case KeyType::String:
        case KeyType::UnsignedBinary: return len >= 1;
    }
    return false;
}

}  // namespace

// Also the number of 16-byte records that follow the file record; a key with several segments
// counts more than once.
std::size_t FileLayout::segmentCount() const {
    std::size_t n = 0;
    for (const auto& k : keys) n += k.segments.size();
    return n;
}

std::int16_t parseCreateSpec(const std::uint8_t* data, std::size_t length, FileLayout& out) {
    using namespace spec_offset;
    if (!data || length < kFileSpecSize) return status::DataBufferTooShort;
    FileLayout layout;
    layout.recordLen = loadU16(data + RecordLen);
    layout.pageSize = loadU16(data + PageSize);
    layout.fileFlags = loadU16(data + FileFlags);
    const std::uint16_t keyCount = loadU16(data + IndexCount);
    if (layout.recordLen == 0) return status::InvalidRecordLength;
    // A multiple of 512 is enough, it need not be a power of two: 1536 passes, 1000 does not.
    if (layout.pageSize < 512 || layout.pageSize > 16384 || layout.pageSize % 512 != 0) return status::PageSizeError;
    if (keyCount > kMaxKeySegments) return status::NumberOfKeys;

    // Segment records form one run across all keys, so this index is not reset for the next key.
    // If key 0 has two segments, key 1 starts at record 2, at byte 16 + 2 * 16 = 48.
    std::size_t segIndex = 0;
    for (std::uint16_t k = 0; k < keyCount; ++k) {
        KeyDef key;
        for (;;) {
            if (segIndex >= kMaxKeySegments) return status::NumberOfKeys;
            const std::size_t at = kFileSpecSize + segIndex * kKeySegmentSize;
            if (at + kKeySegmentSize > length) return status::DataBufferTooShort;
            const std::uint8_t* s = data + at;
            ++segIndex;
            Segment seg;
            const std::uint16_t pos = loadU16(s + KeyPos);
            seg.length = loadU16(s + KeyLen);
            seg.flags = loadU16(s + KeyFlags);
            seg.rawType = s[SegKeyType];
            seg.nullValue = s[NullValue];
            if (seg.flags & kUnsupportedFlags) return status::InconsistentKeyFlags;
            if (!typeFromRaw(seg.flags, seg.rawType, seg.type)) return status::KeyTypeError;
            // Positions count from 1. In a record of 100 bytes, position 97 with length 4 gives 96
            // + 4 = 100 and fits, while position 98 gives 101 and is refused. Testing pos == 0
            // first keeps the subtraction from wrapping.
            if (pos == 0 || seg.length == 0 || std::uint32_t(pos) - 1 + seg.length > layout.recordLen)
                return status::InvalidKeyPosition;
            if (!lengthFits(seg.type, seg.length)) return status::InvalidKeyLength;
            seg.offset = std::uint16_t(pos - 1);
            if (key.segments.empty()) {
                key.duplicates = seg.flags & key_flag::Duplicates;
                key.modifiable = seg.flags & key_flag::Modifiable;
                key.nullAll = seg.flags & key_flag::NullAll;
                key.nullAny = seg.flags & key_flag::NullAny;
            } else if ((seg.flags & kPerKeyFlags) != (key.segments.front().flags & kPerKeyFlags)) {
                return status::InconsistentKeyFlags;
            }
            // The limit is tested on the 32-bit sum, before it is narrowed to 16 bits.
            if (std::uint32_t(key.length) + seg.length > kMaxKeyLength) return status::InvalidKeyLength;
            key.length = std::uint16_t(key.length + seg.length);
            key.segments.push_back(seg);
            // A set Segmented flag says that the next record belongs to this key too; the key's
            // last segment has it clear.
            if (!(seg.flags & key_flag::Segmented)) break;
        }
        for (const auto& seg : key.segments)
            if (seg.type == KeyType::AutoIncrement) key.autoIncrement = true;
        // An auto-increment segment has to be the whole key, and the key has to be unique.
        if (key.autoIncrement && (key.segments.size() != 1 || key.duplicates)) return status::InconsistentKeyFlags;
        layout.keys.push_back(std::move(key));
    }
    // Assigned only here, so a failed parse leaves the caller's layout as it was.
    out = std::move(layout);
    return status::Success;
}

std::string serializeLayout(const FileLayout& layout) {
    std::vector<std::uint32_t> zeros(layout.keys.size(), 0);
    std::string bytes(kFileSpecSize + layout.segmentCount() * kKeySegmentSize, '\0');
    writeStat(layout, 0, zeros, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

bool deserializeLayout(const std::string& bytes, FileLayout& out) {
    return parseCreateSpec(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out) ==
           status::Success;
}

// The caller provides kFileSpecSize + segmentCount() * kKeySegmentSize bytes at out: three
// segments need 16 + 3 * 16 = 64.
std::size_t writeStat(const FileLayout& layout, std::uint32_t recordTotal, const std::vector<std::uint32_t>& keyTotals,
                      std::uint8_t* out) {
    using namespace spec_offset;
    std::size_t size = kFileSpecSize + layout.segmentCount() * kKeySegmentSize;
    // Zeroes the bytes that no store below reaches, such as the reserved ones, so that equal
    // layouts give equal stored bytes.
    std::memset(out, 0, size);
    storeU16(out + RecordLen, layout.recordLen);
    storeU16(out + PageSize, layout.pageSize);
    storeU16(out + IndexCount, std::uint16_t(layout.keys.size()));
    storeU32(out + RecordTotal, recordTotal);
    storeU16(out + FileFlags, layout.fileFlags);
    std::uint8_t* s = out + kFileSpecSize;
    for (std::size_t k = 0; k < layout.keys.size(); ++k) {
        for (const auto& seg : layout.keys[k].segments) {
            // Back to the 1-based position that parseCreateSpec expects.
            storeU16(s + KeyPos, std::uint16_t(seg.offset + 1));
            storeU16(s + KeyLen, seg.length);
            storeU16(s + KeyFlags, seg.flags);
            // Each segment of a key repeats the key's count; a key beyond the end of keyTotals
            // gets 0.
            storeU32(s + KeyTotal, k < keyTotals.size() ? keyTotals[k] : 0);
            s[SegKeyType] = seg.rawType;
            s[NullValue] = seg.nullValue;
            s += kKeySegmentSize;
        }
    }
    return size;
}

}  // namespace qv::data::keyed
