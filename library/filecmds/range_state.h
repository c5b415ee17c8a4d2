#pragma once
// What the walking commands keep per program: SCAN's re-entry flag and running scopes, and
// the relations between files.

#include "core/program/prg_data.h"
#include "library/filecmds/range_walk.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace qv::data {

struct TRelated {
    std::int32_t MstrHndl = 0;  // 0: a free slot
    core::TSpecLinePtr MstrFlds{};
    std::int32_t SlaveHndl = 0;
    std::int32_t SlaveKey = 0;
};

inline constexpr std::size_t kMaxRelations = 32;

struct TRangePrgState final : core::ProgramState {
    bool ScanFlag = false;
    // The running scope of each SCAN activation: by the command's spec location, then by
    // the call depth at which the loop was entered, so a recursive entry keeps its own.
    struct Activation {
        std::int32_t depth;
        TScope scope;
    };
    std::map<std::int32_t, std::vector<Activation>> scans;
    std::array<TRelated, kMaxRelations> RelateBuff{};
    bool CheckRelateds = false;
    // Masters whose relations are being read (a relation cycle must not recurse forever).
    std::vector<std::int32_t> relating;
};

inline TRangePrgState& rangeState(core::TPrgData& prg) { return prg.state<TRangePrgState>(); }

}  // namespace qv::data
