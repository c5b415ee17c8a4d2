/*
 * Builds a complete compound file in memory around one stream. The order is fixed: header sector,
 * stream data, one directory sector, then the sector table (FAT). Sector numbers start after the
 * header, so sector 0 lies at byte 512, and every number written in the header, directory and FAT
 * depends on this layout.
 */
#include "reports/devices/compound_file.h"

#include "reports/devices/little_endian.h"

namespace qv::reports {

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kNoStream = 0xFFFFFFFF;
constexpr std::size_t kSector = 512, kIdsPerSector = kSector / 4, kHeaderFatSlots = 109, kMiniCutoff = 4096;

// Appends one 128-byte entry, so four of them fill the directory sector exactly. The name field is
// 64 bytes with its terminator, so a name may have at most 31 characters. The stored length is in
// bytes and counts the terminator: "Workbook" gives (8 + 1) * 2 = 18.
void directoryEntry(std::string& out, std::u16string_view name, unsigned type, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    const std::size_t at = out.size();
    for (char16_t c : name) putU16(out, c);
    out.resize(at + 64, '\0');
    putU16(out, name.empty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
    putU8(out, type);
    putU8(out, 1);  // black
    putU32(out, kNoStream);
    putU32(out, kNoStream);
    putU32(out, child);
    out.append(16 + 4 + 8 + 8, '\0');  // class id, state, times
    putU32(out, start);
    putU32(out, size);
    putU32(out, 0);
}

}  // namespace

platform::Result<std::string> compoundFile(std::u16string_view streamName, std::string stream) {
    if (stream.size() < kMiniCutoff) stream.resize(kMiniCutoff, '\0');
    const std::size_t size = stream.size();
    const std::size_t dataSectors = (size + kSector - 1) / kSector;
    // The FAT also needs entries for the directory and for its own sectors, so its size is found
    // by growing it. With 126 data sectors, 126 + 1 + 1 = 128 entries just fit one FAT sector;
    // with 127 a second is needed.
    std::size_t fatSectors = 1;
    while (fatSectors * kIdsPerSector < dataSectors + 1 + fatSectors) ++fatSectors;
    if (fatSectors > kHeaderFatSlots) return platform::fail("the workbook is too large for its container");
    const auto dirSector = static_cast<std::uint32_t>(dataSectors);
    const auto firstFat = static_cast<std::uint32_t>(dataSectors + 1);

    std::string out;
    out.reserve(kSector * (1 + dataSectors + 1 + fatSectors));
    out += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(16, '\0');
    putU16(out, 0x003E);
    putU16(out, 0x0003);
    putU16(out, 0xFFFE);
    putU16(out, 9);  // 512-byte sectors
    putU16(out, 6);  // 64-byte mini sectors
    out.append(6, '\0');
    putU32(out, 0);  // directory sectors: not counted in version 3
    putU32(out, static_cast<std::uint32_t>(fatSectors));
    putU32(out, dirSector);
    putU32(out, 0);
    putU32(out, kMiniCutoff);
    putU32(out, kEndOfChain);  // no mini FAT
    putU32(out, 0);
    putU32(out, kEndOfChain);  // no further sector table
    putU32(out, 0);
    for (std::size_t i = 0; i < kHeaderFatSlots; ++i) putU32(out, i < fatSectors ? firstFat + static_cast<std::uint32_t>(i) : kFree);

    out += stream;
    // Fills up the last data sector, so that the directory starts on a sector boundary.
    out.resize(kSector * (1 + dataSectors), '\0');

    // Child 1 is the index of the entry that follows, the stream itself.
    directoryEntry(out, u"Root Entry", 5, 1, kEndOfChain, 0);
    directoryEntry(out, streamName, 2, kNoStream, 0, static_cast<std::uint32_t>(size));
    directoryEntry(out, {}, 0, kNoStream, 0, 0);
    directoryEntry(out, {}, 0, kNoStream, 0, 0);

    std::string fat;
    // Each entry names the next sector of the stream: 8 data sectors give 1 to 7, then the end
    // mark.
    for (std::size_t i = 0; i < dataSectors; ++i) putU32(fat, i + 1 < dataSectors ? static_cast<std::uint32_t>(i + 1) : kEndOfChain);
    putU32(fat, kEndOfChain);  // the directory
    for (std::size_t i = 0; i < fatSectors; ++i) putU32(fat, kFatSector);
    while (fat.size() < fatSectors * kSector) putU32(fat, kFree);
    out += fat;
    return out;
}

}  // namespace qv::reports
