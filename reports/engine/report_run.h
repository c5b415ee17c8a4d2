#pragma once
// One pass of a report over its pipelines onto pages: the state between pages, groups,
// calculations and the print state of every component. runReport makes one or two.

#include "reports/engine/band_layout.h"
#include "reports/engine/report_engine.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv::reports {

class ReportRun final : public BandContent {
public:
    // `pageCount`: what vtPageCount prints, known from a first pass; 0 when not known.
    ReportRun(const Report& report, const EngineSetup& setup, PageSink& sink, int pageCount);

    platform::Result<RunSummary> run();

    const PrintState& prepare(const Component& c, bool measuring) override;
    std::string text(const Component& c) override;
    std::string pictureBytes(const Component& c) override;
    bool checked(const Component& c) override;

private:
    struct Flow {
        Coord x = 0, width = 0;
        bool fixed = false;  // a fixed sub-report: no page breaks, stop at `bottom`
        Coord bottom = 0;
    };
    struct OpenGroup {
        const Group* group;
        Flow flow;
    };
    struct Calc {
        double sum = 0, min = 0, max = 0;
        std::int64_t count = 0;
        void add(double v);
    };
    // The current record as the calculations took it, before its detail prints: should the
    // detail go to the next page, the record counts there, not in the footer before it.
    struct Pending {
        const Component* calc;
        Calc before;
        double value;
    };

    // Pipelines.
    Pipeline* lookup(std::string_view name, std::string_view fallbackName);
    Pipeline* reportPipeline(const Report& r);
    Pipeline* componentPipeline(const Component& c);
    void openPipelines(const ReportObject& o);

    // Pages.
    Coord limit(const Flow& flow) const;
    Coord pageRoom() const;
    void startPage();
    void finishPage(bool last);
    void newPage();
    bool ensurePage();
    // Makes room for `height` (a new page when it does not fit and the page has content,
    // clipped when it fits nowhere); false when the flow can take nothing more.
    bool makeRoom(Coord& height, const Flow& flow);
    void emit(std::vector<DrawCommand> commands, Coord dx, Coord dy, Coord bottom);
    void placeBand(const Band* band, const Flow& flow);
    // A band that breaks: as much as the page has room for, the rest on the pages after.
    void placeBreaking(BandBlock& block, const Flow& flow);
    void placeFurniture(const Band* band, Coord top, Coord room);
    // The detail of a report with columns; any other band ends the columns below their
    // lowest band.
    void placeDetail(const Band* band, const Report& r, const Flow& flow);
    void placeColumnBand(const Band& band, const Report& r, const Flow& flow);
    void endColumns();

    // Reports and their records.
    void runBody(const Report& r, const Flow& flow);
    void traverse(const Report& r, const Flow& flow);
    std::vector<std::string> breakValues(const std::vector<const Group*>& groups, const Report& r);
    void openGroup(const Group& g, const Flow& flow, const Report& r, const std::vector<const Group*>& groups, std::size_t index,
                   Pipeline* p);
    Coord estimateGroup(const Report& r, const std::vector<const Group*>& groups, std::size_t index, Pipeline* p, Coord width);
    void runSubReport(const Component& sub, const PrintState& state, const Flow& flow);

    // Calculations.
    const std::vector<const Component*>& calcsOf(const Report& r);
    void accumulate(const Report& r);
    void resetCalcs(const Report& r, const Group* group);
    void resetPageCalcs();
    std::string calcText(const Component& c);
    std::string systemVariableText(const Component& c) const;
    std::string fieldString(const Component& c);
    std::string dbTextValue(const Component& c);

    const Report& report_;
    const EngineSetup& setup_;
    PageSink& sink_;
    const TextMeasure& measure_;
    int knownPageCount_;
    int pageLimit_;

    std::optional<Page> page_;
    const Report* furniture_;  // whose header, footer and page style frame the pages
    Coord cursor_ = 0, contentTop_ = 0, bodyBottom_ = 0, footerTop_ = 0, footerRoom_ = 0;
    int absolute_ = 0, pageNo_ = 0;
    bool inFurniture_ = false, stopped_ = false, truncated_ = false, resetPageNo_ = false;
    int depth_ = 0;
    struct Columns {
        bool active = false;
        int column = 0;
        Coord top = 0;     // where every column of the block starts
        Coord bottom = 0;  // the lowest band so far, over every column
    } columns_;

    std::vector<OpenGroup> openGroups_;
    std::map<const Component*, PrintState> states_;
    std::map<const Component*, Calc> calcs_;
    std::map<const Report*, std::vector<const Component*>> calcLists_;
    std::vector<Pending> pending_;
    std::map<const Component*, std::string> lastTexts_;
    std::set<const Component*> suppressed_;
    std::set<Pipeline*> opened_;
};

}  // namespace qv::reports
