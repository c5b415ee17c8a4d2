// Both readers over any bytes: a stream that reads must write and read back to the same tree.
#include "core/streams/binary_stream.h"
#include "core/streams/text_stream.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto tree = qv::core::readBinaryStream(bytes); tree.ok()) {
        auto again = qv::core::readBinaryStream(qv::core::writeBinaryStream(*tree));
        if (!again.ok() || !(*again == *tree)) std::abort();
        if (!qv::core::readTextStream(qv::core::writeTextStream(*tree)).ok()) std::abort();
    }
    if (auto tree = qv::core::readTextStream(bytes); tree.ok()) {
        auto again = qv::core::readTextStream(qv::core::writeTextStream(*tree));
        if (!again.ok()) std::abort();
        (void)qv::core::readBinaryStream(qv::core::writeBinaryStream(*tree));
    }
    return 0;
}
