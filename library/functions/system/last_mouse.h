#pragma once
// Where the program's last trapped mouse event was, in pixels of its form's client area (an
// old-style program's base form, or the Windows-style form the event came to): MOUSE_ROW and
// MOUSE_COL read it.

#include "core/program/prg_data.h"

#include <cstdint>

namespace qv::lang {

struct LastMouse final : core::ProgramState {
    std::int32_t x = 0, y = 0;
};

inline LastMouse& lastMouse(core::TPrgData& prg) { return prg.state<LastMouse>(); }

}  // namespace qv::lang
