#pragma once
// The environment functions: date settings, directories and files, the run-state flags the
// screens and print subsystems keep for a program, and month arithmetic on dates.

#include "language/values/date_time.h"

#include <array>
#include <cstdint>

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::lang {

void registerEnvironmentFunctions(core::Dispatch& tables);

// What the screens, forms and print subsystems record for a program and these functions
// report. Until a subsystem sets a value it keeps its start value.
struct ProgramRunFlags {
    std::array<std::uint8_t, 94> OvlLoadInfo{};   // the overlay header LOAD_OVL copies in
    bool OvlActive = false;
    std::int32_t LastEnterElemNum = 0;
    bool ClickedOnField = false;
};
ProgramRunFlags& programRunFlags(core::TPrgData& prg);
// Set while every program is being closed.
extern bool CloseAll;

// The date moved by n months; a day beyond the target month's end becomes its last day.
// An empty or invalid date stays empty.
TQELDate IncMonth(TQELDate date, std::int32_t months);

}  // namespace qv::lang
