#pragma once
// A program's report module and whether a report of it is being produced.

#include "core/program/prg_data.h"
#include "library/reports/report_module.h"

#include <memory>

namespace qv::reports {

struct ReportState final : core::ProgramState {
    std::unique_ptr<TReport> LocalReport;
    bool ReportRunning = false;
};

inline ReportState& reportState(core::TPrgData& prg) { return prg.state<ReportState>(); }

}  // namespace qv::reports
