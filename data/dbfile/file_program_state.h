#pragma once
// What the database-file object keeps per program: the file of the last operand, the
// duplicate-test answer, the xBase tables the program re-opened and its re-open holders.

#include "core/program/prg_data.h"

#include <cstdint>
#include <vector>

namespace qv::data {

struct TFilePrgState final : core::ProgramState {
    std::int32_t LastFileHndl = 0;
    bool IfDupResult = false;
    std::vector<std::int32_t> FileROpenList;  // xBase handles bound by ROPEN
};

inline TFilePrgState& filePrgState(core::TPrgData& prg) { return prg.state<TFilePrgState>(); }

}  // namespace qv::data
