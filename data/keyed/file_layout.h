#pragma once
// The file and key layouts: the published create layout going in, the stat layout coming out
// (the same 16-byte records), and the key definitions the engine derives from them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::data::keyed {

// The file record and each key segment record are 16 bytes, little-endian,
// read and written through byte_order.h at these offsets.
inline constexpr std::size_t kFileSpecSize = 16;
inline constexpr std::size_t kKeySegmentSize = 16;

// Field offsets inside the two records, for the codec.
namespace spec_offset {
inline constexpr std::size_t RecordLen = 0, PageSize = 2, IndexCount = 4, RecordTotal = 6, FileFlags = 10,
                             Reserve2 = 12, UnusedPages = 14;
inline constexpr std::size_t KeyPos = 0, KeyLen = 2, KeyFlags = 4, KeyTotal = 6, SegKeyType = 10, NullValue = 11,
                             ManualKeyNumber = 14, AcsNumber = 15;
static_assert(UnusedPages + 2 == 16 && AcsNumber + 1 == 16);
}  // namespace spec_offset

namespace key_flag {
inline constexpr std::uint16_t Duplicates = 0x0001;
inline constexpr std::uint16_t Modifiable = 0x0002;
inline constexpr std::uint16_t Binary = 0x0004;
inline constexpr std::uint16_t NullAll = 0x0008;
inline constexpr std::uint16_t Segmented = 0x0010;
inline constexpr std::uint16_t AltCollating = 0x0020;
inline constexpr std::uint16_t Descending = 0x0040;
inline constexpr std::uint16_t Supplemental = 0x0080;
inline constexpr std::uint16_t ExtendedType = 0x0100;
inline constexpr std::uint16_t NullAny = 0x0200;
inline constexpr std::uint16_t CaseInsensitive = 0x0400;
}  // namespace key_flag

namespace file_flag {
inline constexpr std::uint16_t VariableLength = 0x0001;
}

enum class KeyType : std::uint8_t {
    String = 0,
    Integer = 1,
    Float = 2,
    Date = 3,
    Time = 4,
    Logical = 7,
    LString = 10,
    ZString = 11,
    UnsignedBinary = 14,
    AutoIncrement = 15,
};

struct Segment {
    std::uint16_t offset = 0;  // 0-based in the record
    std::uint16_t length = 0;
    std::uint16_t flags = 0;
    KeyType type = KeyType::String;
    std::uint8_t nullValue = 0;
    std::uint8_t rawType = 0;  // as given, for stat
};

struct KeyDef {
    std::vector<Segment> segments;
    std::uint16_t length = 0;  // sum of segment lengths
    bool duplicates = false;
    bool modifiable = false;
    bool nullAll = false;
    bool nullAny = false;
    bool autoIncrement = false;
};

struct FileLayout {
    std::uint16_t recordLen = 0;
    std::uint16_t pageSize = 0;
    std::uint16_t fileFlags = 0;
    std::vector<KeyDef> keys;
    bool variableLength() const { return fileFlags & file_flag::VariableLength; }
    std::size_t segmentCount() const;
};

// Parses and checks a create buffer; returns a status (0 when the layout is usable).
std::int16_t parseCreateSpec(const std::uint8_t* data, std::size_t length, FileLayout& out);

// The stored form (the create layout, normalised) and back.
std::string serializeLayout(const FileLayout& layout);
bool deserializeLayout(const std::string& bytes, FileLayout& out);

// Writes the stat layout; `keyTotals` holds one count per key. Returns the bytes written.
std::size_t writeStat(const FileLayout& layout, std::uint32_t recordTotal, const std::vector<std::uint32_t>& keyTotals,
                      std::uint8_t* out);

}  // namespace qv::data::keyed
