#pragma once
// The file and key of the field an ENTER is taking (0: none): the navigation keys find on
// that file when the program has no primary file.

#include "core/program/prg_data.h"

#include <cstdint>

namespace qv::core {

struct EnterFileState final : ProgramState {
    std::int32_t CurrentEnterHndl = 0, CurrentEnterKey = 0;
    // Byte location of the field spec ENTER is entering now; -1 while none is.
    std::int32_t CurrentEnterFldPtr = -1;
};

inline EnterFileState& enterFileState(TPrgData& prg) { return prg.state<EnterFileState>(); }

}  // namespace qv::core
