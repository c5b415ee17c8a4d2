#pragma once
// A compound file (the container of binary Office documents, version 3 with 512-byte
// sectors) holding one stream in its root storage: enough for an .XLS workbook.

#include "platform/result.h"

#include <string>
#include <string_view>

namespace qv::reports {

// The container's bytes; a stream under 4096 bytes is padded to that size, so that it is
// kept in ordinary sectors. Fails for streams beyond what the header's sector table holds
// (about 7 MB).
platform::Result<std::string> compoundFile(std::u16string_view streamName, std::string stream);

}  // namespace qv::reports
