#pragma once
// Lists that commands keep in an operand's storage: trap numbers (one byte each, ended by
// 0) and operand references (5 bytes each, ended by a zero kind). The storage is read
// only as far as the operand's own size and its block reach.

#include "core/program/get_fld_info.h"
#include "core/runfile/run_file_layout.h"

#include <cstdint>
#include <vector>

namespace qv::core {

class TPrgData;

// The bytes of a resolved operand's storage (none for an xBase field or an empty operand).
std::vector<std::uint8_t> operandStorage(const TGetFldInfo& info);

std::vector<std::int32_t> trapNumberList(TPrgData& prg, std::int32_t specOffset);
std::vector<TSpecLinePtr> operandRefList(const TGetFldInfo& listOperand);

}  // namespace qv::core
