#pragma once
// Whether a Windows-style program's forms see keys before their controls: set once the
// program changes a trap, so that the form can run the program's key traps.

#include "core/program/prg_data.h"

namespace qv::core {

struct KeyPreviewState final : ProgramState {
    bool on = false;
};

inline bool& keyPreviewOn(TPrgData& prg) { return prg.state<KeyPreviewState>().on; }

}  // namespace qv::core
