#pragma once
// A program's report module (whether a report of it is being produced is the program's
// ReportRunning, which its forms' close query reads too).

#include "core/program/prg_data.h"
#include "library/reports/report_module.h"

#include <memory>

namespace qv::reports {

struct ReportState final : core::ProgramState {
    std::unique_ptr<TReport> LocalReport;
};

inline ReportState& reportState(core::TPrgData& prg) { return prg.state<ReportState>(); }

}  // namespace qv::reports
