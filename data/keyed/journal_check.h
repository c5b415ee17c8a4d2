#pragma once
// The checksum of the transaction journals (the intent journal here, the tables' before-image
// journals in data/xbase): zlib's CRC-32, each entry's taken on from the one before, so that
// an entry lost or moved between two others fails as surely as a changed byte.

#include <cstdint>
#include <string_view>

namespace qv::data::keyed {

std::uint32_t journalCheck(std::string_view bytes, std::uint32_t previous = 0);

}  // namespace qv::data::keyed
