#pragma once
// Decoding the parts of a report archive (archive_format.h). Every count and length is
// checked against the bytes that remain, so damaged input is refused before anything is
// allocated for it.

#include "platform/result.h"
#include "reports/engine/page_sink.h"

#include <cstdint>
#include <span>

namespace qv::reports {

// The document part, after the magic and version; `used` gets its length.
platform::Result<DocumentInfo> decodeArchiveDocument(std::span<const std::uint8_t> bytes, std::size_t& used);
// One page record's bytes.
platform::Result<Page> decodeArchivePage(std::span<const std::uint8_t> bytes);

}  // namespace qv::reports
