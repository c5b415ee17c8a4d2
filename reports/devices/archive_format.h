#pragma once
// Report archives (.RAF): the rendered pages of a report, kept to be shown and printed
// again. Little-endian throughout:
//
//   "QVRAF", u16 version
//   document: text name, text printer, i64 paper width, i64 paper height, u8 orientation,
//             i32 copies                                   (text: u32 length, the bytes)
//   pages:    u32 length (> 0), then that many bytes of one page
//   end:      u32 0, u32 the number of pages before it; nothing after
//
// A page: i32 absolute number, i32 page number, i64 width, i64 height, u8 orientation,
// u32 command count, then each command as a u8 kind and its fields (archive_codec.cpp).
// Pages are written as the report is laid out, so an archive of any length costs the memory
// of one page to write, and to read one page at a time.

#include "reports/engine/page_sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::reports {

inline constexpr char kArchiveMagic[5] = {'Q', 'V', 'R', 'A', 'F'};
inline constexpr std::uint16_t kArchiveVersion = 1;
inline constexpr std::size_t kArchiveHeaderSize = 5 + 2;

std::vector<std::uint8_t> encodeArchiveHeader(const DocumentInfo& info);
std::vector<std::uint8_t> encodeArchivePage(const Page& page);
std::vector<std::uint8_t> encodeArchiveEnd(std::uint32_t pageCount);

}  // namespace qv::reports
