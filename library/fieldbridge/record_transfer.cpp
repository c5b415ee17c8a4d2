/*
 * Passes a record transfer to CBXferRecord, which takes destination before source.
 */
#include "library/fieldbridge/record_transfer.h"

namespace qv::data {

bool RecordTransferSeams::xferXbaseRecord(core::TPrgData&, std::int32_t from, std::int32_t to) {
    return btrv_.CBXferRecord(to, from);
}

}  // namespace qv::data
