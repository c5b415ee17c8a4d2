// Any bytes as a report archive: refused or read, page by page, never past the input.
#include "reports/devices/archive_reader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = qv::reports::ArchiveReader::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (!reader) return 0;
    for (int i = 0; i < (*reader)->pageCount(); ++i) (void)(*reader)->page(i);
    return 0;
}
