/*
 * Runs a report once, or twice when its page count must be known beforehand: first into a sink
 * that counts pages, then into the caller's sink with that count. Both passes walk the pipelines
 * and call the print hook, so records and handlers must behave the same twice.
 */
#include "reports/engine/report_engine.h"

#include "reports/engine/report_run.h"

namespace qv::reports {
namespace {

bool printsPageCount(const ReportObject& o) {
    if (o.classId() == ClassId::SystemVariable) {
        const VarType t = static_cast<const Component&>(o).varType;
        if (t == VarType::vtPageCount || t == VarType::vtPageNoDesc || t == VarType::vtPageSetDesc || t == VarType::vtPageSet)
            return true;
    }
    for (const auto& c : o.children)
        if (printsPageCount(*c)) return true;
    return false;
}

}  // namespace

bool needsPageCount(const Report& report) {
    return report.passSetting == PassSetting::psTwoPass || printsPageCount(report);
}

platform::Result<RunSummary> runReport(const Report& report, const EngineSetup& setup, PageSink& sink) {
    int known = 0;
    int passes = 1;
    if (needsPageCount(report)) {
        DiscardingSink counting;
        // A count of 0 tells the run that the total is still unknown.
        auto first = ReportRun(report, setup, counting, 0).run();
        if (!first) return first;
        known = first->pageCount;
        passes = 2;
    }
    auto result = ReportRun(report, setup, sink, known).run();
    if (result) result->passes = passes;
    return result;
}

}  // namespace qv::reports
