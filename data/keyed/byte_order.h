#pragma once
// This library's names for the shared byte-order helpers.

#include "platform/bytes/byte_order.h"

namespace qv::data::keyed {

using platform::loadBe32;
using platform::loadU16;
using platform::loadU32;
using platform::storeBe32;
using platform::storeU16;
using platform::storeU32;

}  // namespace qv::data::keyed
