/*
 * Fetches a table operand's number from the value layer, caching nothing here.
 */
#include "language/expr/decoded_table_fields.h"

#include "language/values/external_fields.h"

namespace qv::lang::decoded {

double tableNumber(const core::TGetFldInfo& info) { return externalFields().xbaseDouble(info); }

}  // namespace qv::lang::decoded
