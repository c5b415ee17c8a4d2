#include "data/keyed/record_manager.h"

namespace qv::data::keyed {

std::int16_t recordManagerCall(std::uint16_t, PositionBlock&, void*, std::uint32_t& dataLength, void*,
                               std::uint8_t, std::int8_t, const ClientId&) {
    dataLength = 0;
    return status::InvalidOperation;
}

}  // namespace qv::data::keyed
