/*
 * Chains one buffer onto a running CRC-32; feeding each result back in equals one pass over the
 * joined bytes.
 */
#include "data/keyed/journal_check.h"

#include <zlib.h>

namespace qv::data::keyed {

std::uint32_t journalCheck(std::string_view bytes, std::uint32_t previous) {
    return static_cast<std::uint32_t>(
        crc32_z(previous, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

}  // namespace qv::data::keyed
