#pragma once
// Laying a report out: records come through pipelines, pages leave through a sink.
//
// Page header and footer frame every page (each may skip the first or last), the page
// style is drawn behind them, the title opens the report and the summary closes it; groups
// break on a data field (or on the field of a named data text) with their header and
// footer, and can start a new page, keep together, and reprint their header on the pages
// they continue on; memos and rich texts stretch and move what shifts with them; child
// sub-reports walk their own pipeline for each record of the band they stand in. The main
// report's detail may run in columns (down then across, or across then down); any other
// band prints across the page below the lowest column. Calculations start again with their
// group, or on every page (ResetPage), and count a record on the page its detail prints on.
//
// A band whose stretching memo runs past the page's room breaks between the memo's lines
// and continues on the next page, until kMaxMemoPages pages' height of it has printed.
//
// Guards: a band that cannot fit on an empty page (and cannot break: a line taller than the
// page, a band of fixed height) is clipped onto a page of its own once;
// the bands that start a page (its header, group headers reprinted there) start no pages:
// a section sub-report in one prints in place as a child does, and a page break that a
// child sub-report there asks for is not taken;
// a pipeline that does not move on when traversed ends its report; a run stops after
// kMaxPages pages (or the report's PageLimit); a page with no room between its margins
// fails the run before anything is printed.

#include "platform/result.h"
#include "reports/engine/page_sink.h"
#include "reports/engine/pipeline.h"
#include "reports/engine/text_measure.h"
#include "reports/model/report_classes.h"

#include <functional>
#include <string_view>

namespace qv::reports {

inline constexpr int kMaxPages = 100000;
inline constexpr int kMaxMemoPages = 1000;

// What a component prints with: taken from the component when the run starts, then kept
// from record to record, so an OnPrint handler that hides a component hides it until it
// shows it again (as the report bridge's PrintCheck expects).
struct PrintState {
    bool visible = true;
    Coord left = 0, top = 0, width = 0, height = 0;
    TColor color = core::clWhite;
    Font font;
};

struct PrintEvent {
    const Component& component;
    PrintState& state;
    // The component's report's units, for handlers that take positions in them.
    Units units = Units::utInches;
};

// Called before a component with an OnPrint handler prints, each time it prints.
using PrintHook = std::function<void(PrintEvent&)>;

// The pipeline a template names (a report's, group's or component's DataPipeline, else its
// DataPipelineName); nullptr when there is none of that name.
using PipelineLookup = std::function<Pipeline*(std::string_view name)>;

// What vtDate, vtTime and the rest print; the caller takes it from the host's clock.
struct PrintDateTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

struct EngineSetup {
    PipelineLookup pipelines;
    const TextMeasure* measure = nullptr;  // nullptr: defaultTextMeasure()
    PrintHook onPrint;
    PrintDateTime printTime;
};

struct RunSummary {
    int pageCount = 0;
    int passes = 1;          // 2 when the page count had to be known first
    bool truncated = false;  // stopped at the page limit
};

// True when something prints the page count (vtPageCount, vtPageNoDesc, vtPageSetDesc) or
// the report asks for two passes.
bool needsPageCount(const Report& report);

platform::Result<RunSummary> runReport(const Report& report, const EngineSetup& setup, PageSink& sink);

}  // namespace qv::reports
