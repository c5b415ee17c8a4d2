/*
 * Lays a report out in one pass: it opens the pipelines, walks the records and places each band's
 * drawing commands at a cursor that moves down the current page. A page starts when a band needs
 * one, and a finished page goes to the sink before the next begins. Calculations take a record in
 * before its detail prints, and the record stays pending until it stands on a page, so a page
 * break in between can move it to the next page's totals. Sub-reports run through the same code
 * with a flow of their own, sharing page, cursor and calculations.
 */
#include "reports/engine/report_run.h"

#include "reports/engine/display_format.h"
#include "reports/engine/rtf_text.h"
#include "reports/model/template_io.h"

#include <algorithm>

namespace qv::reports {
namespace {

using platform::fail;

// Finds the first direct child of that class, or nullptr. The cast holds only for class ids of
// bands.
const Band* bandOf(const ReportObject& r, ClassId id) {
    for (const auto& c : r.children)
        if (c->classId() == id) return static_cast<const Band*>(c.get());
    return nullptr;
}

// The order of the children is the nesting order, outermost group first; traverse and
// estimateGroup rely on the index as the group's level.
std::vector<const Group*> groupsOf(const Report& r) {
    std::vector<const Group*> groups;
    for (const auto& c : r.children)
        if (c->classId() == ClassId::Group) groups.push_back(static_cast<const Group*>(c.get()));
    return groups;
}

// A logical field's stored forms ("T", "Y", "TRUE", "YES", any case) and any number but 0;
// everything else, empty included, is unchecked.
bool isTrueValue(const FieldValue& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d != 0;
    const auto* s = std::get_if<std::string>(&value);
    if (!s) return false;
    std::string_view t(*s);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    for (std::string_view word : {"T", "Y", "TRUE", "YES"})
        if (core::sameStreamName(t, word)) return true;
    // Number texts count by value, so "1" and "-2.5" are checked and "0.00" is not.
    const auto number = numberIn(t);
    return number && *number != 0;
}

// Compares the break values of the outermost count groups, which tells whether two records lie in
// the same group at that level.
bool samePrefix(const std::vector<std::string>& a, const std::vector<std::string>& b, std::size_t count) {
    for (std::size_t i = 0; i < count && i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// A page count of 0 means unknown. A page limit of zero or less stands for kMaxPages, and a larger
// one is cut to it. The report's address is kept as the first source of page furniture, so the
// report must outlive the run.
ReportRun::ReportRun(const Report& report, const EngineSetup& setup, PageSink& sink, int pageCount)
    : report_(report), setup_(setup), sink_(sink), measure_(setup.measure ? *setup.measure : defaultTextMeasure()),
      knownPageCount_(pageCount), pageLimit_(report.pageLimit > 0 ? std::min(report.pageLimit, kMaxPages) : kMaxPages),
      furniture_(&report) {}

platform::Result<RunSummary> ReportRun::run() {
    const auto& ps = report_.printerSetup;
    if (ps.paperWidth <= 0 || ps.paperHeight <= 0 || ps.paperWidth > kCoordLimit || ps.paperHeight > kCoordLimit)
        return fail("the page has no size");
    // Negative margins count as zero. A paper height of 1000 with margins of 600 and 400 leaves no
    // room and fails here, before the sink has seen anything.
    if (pageRoom() <= 0 || ps.paperWidth - std::max<Coord>(ps.marginLeft, 0) - std::max<Coord>(ps.marginRight, 0) <= 0)
        return fail("the page has no room between its margins");
    DocumentInfo info;
    info.documentName = ps.documentName;
    info.printerName = ps.printerName;
    info.paperWidth = ps.paperWidth;
    info.paperHeight = ps.paperHeight;
    info.orientation = ps.orientation;
    info.copies = ps.copies;
    sink_.begin(info);
    openPipelines(report_);
    const Coord left = std::max<Coord>(ps.marginLeft, 0);
    const Flow flow{left, ps.paperWidth - left - std::max<Coord>(ps.marginRight, 0), false, 0};
    runBody(report_, flow);
    // The page number is tested too, because a section sub-report at the end leaves no open page;
    // without that test a blank page would follow it.
    if (!page_ && absolute_ == 0) startPage();  // even a report with nothing to print has a page
    if (page_) finishPage(true);
    // Closed after the last page is finished, since its footer may still read fields.
    for (Pipeline* p : opened_) p->CloseDataSet();
    sink_.end(absolute_);
    // The pass count is a default here; runReport overwrites it.
    return RunSummary{absolute_, 1, truncated_};
}

// Pipelines.

Pipeline* ReportRun::lookup(std::string_view name, std::string_view fallbackName) {
    if (!setup_.pipelines) return nullptr;
    if (!name.empty())
        if (Pipeline* p = setup_.pipelines(name)) return p;
    // Reached both when the first name is empty and when no pipeline has that name.
    return fallbackName.empty() ? nullptr : setup_.pipelines(fallbackName);
}

Pipeline* ReportRun::reportPipeline(const Report& r) { return lookup(r.dataPipeline, r.dataPipelineName); }

// A component without a pipeline of its own reads from the report it belongs to; nullptr when that
// has none either.
Pipeline* ReportRun::componentPipeline(const Component& c) {
    if (Pipeline* p = lookup(c.dataPipeline, c.dataPipelineName)) return p;
    const Report* r = c.owningReport();
    return r ? reportPipeline(*r) : nullptr;
}

void ReportRun::openPipelines(const ReportObject& o) {
    Pipeline* p = nullptr;
    if (o.classId() == ClassId::Report || o.classId() == ClassId::ChildReport) p = reportPipeline(static_cast<const Report&>(o));
    else if (o.classId() == ClassId::Group) p = lookup(static_cast<const Group&>(o).dataPipeline, static_cast<const Group&>(o).dataPipelineName);
    else if (isComponent(o.classId())) p = lookup(static_cast<const Component&>(o).dataPipeline, static_cast<const Component&>(o).dataPipelineName);
    // Several objects may share a pipeline; the set lets it be opened once and closed once.
    if (p && opened_.insert(p).second) p->OpenDataSet();
    for (const auto& c : o.children) openPipelines(*c);
}

// Pages.

Coord ReportRun::pageRoom() const {
    // The height between the margins, with page header and footer still included.
    const auto& ps = report_.printerSetup;
    return ps.paperHeight - std::max<Coord>(ps.marginTop, 0) - std::max<Coord>(ps.marginBottom, 0);
}

// The lowest position a band may reach. In a fixed sub-report that is the bottom of its box, or
// the bottom of the page body if that comes first.
Coord ReportRun::limit(const Flow& flow) const { return flow.fixed ? std::min(flow.bottom, bodyBottom_) : bodyBottom_; }

void ReportRun::startPage() {
    // At the limit no page is opened and the run is marked stopped, so callers must check page_
    // after asking for a page.
    if (absolute_ >= pageLimit_) {
        stopped_ = truncated_ = true;
        return;
    }
    ++absolute_;
    // Must come before the header is laid out, or a page calculation there would still show the
    // previous page's result.
    resetPageCalcs();
    pageNo_ = resetPageNo_ ? 1 : pageNo_ + 1;
    resetPageNo_ = false;
    const auto& ps = report_.printerSetup;
    page_.emplace();
    page_->absoluteNumber = absolute_;
    page_->pageNo = pageNo_;
    page_->width = ps.paperWidth;
    page_->height = ps.paperHeight;
    page_->orientation = ps.orientation;

    const Coord top = std::max<Coord>(ps.marginTop, 0);
    const Coord bottom = top + pageRoom();
    const Band* footer = bandOf(*furniture_, ClassId::FooterBand);
    // Footer room is set aside before anything prints, because a page does not know yet whether it
    // is the last. With paper 1000, margins of 50 and a footer of 100, the body ends at 850.
    footerRoom_ = footer && footer->visible && (absolute_ > 1 || footer->printOnFirstPage)
                      ? std::clamp<Coord>(footer->height, 0, pageRoom())
                      : 0;
    footerTop_ = bottom - footerRoom_;
    bodyBottom_ = footerTop_;
    cursor_ = top;
    // While this is set, bands neither start pages nor settle pending records; otherwise a header
    // could start pages without end.
    inFurniture_ = true;
    placeFurniture(bandOf(*furniture_, ClassId::PageStyle), top, pageRoom());
    const Band* header = bandOf(*furniture_, ClassId::HeaderBand);
    if (header && (absolute_ > 1 || header->printOnFirstPage)) {
        const Flow flow{std::max<Coord>(ps.marginLeft, 0), ps.paperWidth - std::max<Coord>(ps.marginLeft, 0) - std::max<Coord>(ps.marginRight, 0), false, 0};
        placeBand(header, flow);
    }
    // Works on a copy, since a sub-report in a reprinted header may open and close groups of its
    // own and so change the list.
    const auto reprinted = openGroups_;
    for (const auto& open : reprinted)
        if (open.group->reprintOnSubsequentPage) placeBand(open.group->headerBand(), open.flow);
    // A cursor below this point means the page holds body content. The page-break decisions
    // compare against it to avoid leaving pages with nothing but furniture.
    contentTop_ = cursor_;
    inFurniture_ = false;
    // A page started in the middle of columns goes on in the first column, below the new header.
    if (columns_.active) columns_ = {true, 0, contentTop_, contentTop_};
}

// Draws a band at a set place, cut to the given room, without moving the cursor or running
// sub-reports in it.
void ReportRun::placeFurniture(const Band* band, Coord top, Coord room) {
    if (!band || !band->visible || room <= 0) return;
    const auto& ps = report_.printerSetup;
    const Coord left = std::max<Coord>(ps.marginLeft, 0);
    const Coord width = ps.paperWidth - left - std::max<Coord>(ps.marginRight, 0);
    BandBlock b = layoutBand(*band, width, room, *this, measure_, false);
    emit(std::move(b.commands), left, top, top + std::min(b.height, room));
}

void ReportRun::finishPage(bool last) {
    if (!page_) return;
    // The footer shows the page without the record that moves on.
    std::vector<Calc> taken;
    // Example: a sum stands at 100 and a record adding 20 does not fit any more. The footer must
    // print 100, so the earlier state is put back while it is laid out and 120 is restored
    // afterwards.
    for (const Pending& p : pending_) {
        taken.push_back(calcs_[p.calc]);
        calcs_[p.calc] = p.before;
    }
    const Band* footer = bandOf(*furniture_, ClassId::FooterBand);
    if (footer && footerRoom_ > 0 && !(last && !footer->printOnLastPage)) placeFurniture(footer, footerTop_, footerRoom_);
    for (std::size_t i = 0; i < pending_.size(); ++i) calcs_[pending_[i].calc] = taken[i];
    sink_.page(*page_);
    page_.reset();
    // Forgetting the last printed values lets a repeated value print again when it is next
    // prepared on a new page.
    lastTexts_.clear();
}

void ReportRun::newPage() {
    // The bands that start a page stay on it: a break asked for there would start the next
    // page, whose start asks for it again.
    if (inFurniture_) return;
    finishPage(false);
    startPage();
}

// Opens a page only when something is about to print, so a section can swap the page furniture
// first. False means that the run has stopped.
bool ReportRun::ensurePage() {
    if (stopped_) return false;
    if (!page_) startPage();
    return page_.has_value();
}

// Makes sure the band fits at the cursor, turning the page if that helps. On success height may
// have been cut to the room left, so callers must place the band with the returned value.
bool ReportRun::makeRoom(Coord& height, const Flow& flow) {
    if (!ensurePage()) return false;
    height = std::max<Coord>(height, 0);
    if (cursor_ + height <= limit(flow)) return true;
    // A fixed sub-report does not turn pages; its band that no longer fits is left out.
    if (flow.fixed && !inFurniture_) return false;
    if (!inFurniture_ && cursor_ > contentTop_) {
        newPage();
        if (!page_) return false;
    }
    // Nothing else is on the page and it still does not fit: it gets this page, clipped.
    if (cursor_ + height > limit(flow)) height = std::max<Coord>(0, limit(flow) - cursor_);
    return true;
}

void ReportRun::emit(std::vector<DrawCommand> commands, Coord dx, Coord dy, Coord bottom) {
    if (page_) placeCommands(std::move(commands), dx, dy, bottom, page_->commands);
}

void ReportRun::placeDetail(const Band* band, const Report& r, const Flow& flow) {
    const bool hasSubReport = band && std::any_of(band->children.begin(), band->children.end(), [](const auto& c) {
        return c->classId() == ClassId::SubReport;
    });
    // Columns belong to the main report's own page flow; sub-reports flow across it.
    if (band && r.columns > 1 && depth_ == 0 && !flow.fixed && !hasSubReport) placeColumnBand(*band, r, flow);
    else placeBand(band, flow);
}

// Places one detail band in the current column. Going down, columns fill one after the other;
// going across, each band takes the next column and a row ends after the last one.
void ReportRun::placeColumnBand(const Band& band, const Report& r, const Flow& flow) {
    if (!band.visible || !ensurePage()) return;
    const int count = std::min(r.columns, 100);
    // The distance between column starts, used even when columnWidth makes the columns narrower: a
    // flow of 190000 with 3 columns steps by 63333.
    const Coord step = flow.width / count;
    const Coord width = r.columnWidth > 0 ? std::min(r.columnWidth, flow.width) : step;
    BandBlock b = layoutBand(band, width, pageRoom(), *this, measure_, false);
    if (!columns_.active) columns_ = {true, 0, cursor_, cursor_};
    const bool across = band.columnTraversal == ColumnTraversal::ctLeftToRight;
    Coord h = std::max<Coord>(b.height, 0);
    auto fits = [&] { return cursor_ + h <= bodyBottom_; };
    // A full column passes the band to the next one, at the height where the columns began. The
    // test on the cursor keeps a band taller than the column from skipping empty columns.
    if (!fits() && !across && cursor_ > columns_.top && columns_.column + 1 < count) {
        ++columns_.column;
        cursor_ = columns_.top;
    }
    if (!fits() && cursor_ > contentTop_) {
        newPage();
        if (!page_) return;
        // The record now counts on the new page, so its calculations may read differently.
        // Measuring mode lays the band out again without calling the print hook a second time.
        if (!pending_.empty()) {
            b = layoutBand(band, width, pageRoom(), *this, measure_, true);
            h = std::max<Coord>(b.height, 0);
        }
    }
    if (!fits()) h = std::max<Coord>(0, bodyBottom_ - cursor_);  // the band that fits nowhere, clipped once
    Coord x = flow.x + columns_.column * step;
    // An explicit position counts from the left of the flow in the report's units. A position that
    // is missing or no number leaves the even step in place.
    if (static_cast<std::size_t>(columns_.column) < r.columnPositions.size())
        if (const auto at = numberIn(r.columnPositions[static_cast<std::size_t>(columns_.column)]))
            x = flow.x + std::clamp<Coord>(toCoord(*at, r.units), 0, flow.width);
    emit(std::move(b.commands), x, cursor_, cursor_ + h);
    pending_.clear();
    columns_.bottom = std::max(columns_.bottom, cursor_ + h);
    if (!across) cursor_ += h;
    else if (++columns_.column == count) {
        columns_.column = 0;
        cursor_ = columns_.bottom;
    }
}

// Moves the cursor below the lowest column, so that the next full-width band overprints none of
// them.
void ReportRun::endColumns() {
    if (!columns_.active) return;
    cursor_ = std::max(cursor_, columns_.bottom);
    columns_ = {};
}

void ReportRun::placeBand(const Band* band, const Flow& flow) {
    // Skipped for the bands that start a page: ending columns there would move the cursor by the
    // old page's column bottom and stop the columns that are to continue.
    if (!inFurniture_) endColumns();
    if (!band || !band->visible || !ensurePage()) return;
    const bool mayBreak = !flow.fixed && !inFurniture_;
    // A band that may break is laid out at its full height over many pages; any other is held to
    // one page's room.
    BandBlock b = layoutBand(*band, flow.width, mayBreak ? std::min(pageRoom() * kMaxMemoPages, kCoordLimit) : pageRoom(), *this, measure_, false);
    if (b.subReports.empty() && mayBreak && b.breaks && cursor_ + b.height > limit(flow)) {
        placeBreaking(b, flow);
        return;
    }
    if (b.subReports.empty()) {
        Coord h = std::min(b.height, pageRoom());
        const int pageBefore = absolute_;
        if (!makeRoom(h, flow)) return;
        // The page was turned with the record still pending, so page calculations have started
        // again and the first layout is out of date.
        if (absolute_ != pageBefore && !pending_.empty()) {
            // Calculations may read otherwise on the new page; OnPrint has already run.
            b = layoutBand(*band, flow.width, pageRoom(), *this, measure_, true);
            h = b.height;
            // The new layout may have another height. The cursor is at the top of the content now,
            // so this call cuts the band rather than turning another page.
            if (!makeRoom(h, flow)) return;
        }
        emit(std::move(b.commands), flow.x, cursor_, cursor_ + h);
        // Once its band is placed the record belongs to this page. Furniture bands must leave it
        // pending, because they print while the record still waits for its detail.
        if (!inFurniture_) pending_.clear();
        cursor_ += h;
        return;
    }
    // The part above the first sub-report must fit; the sub-reports then flow on, over
    // pages if need be, and what shifts with them follows where they end.
    Coord head = std::clamp<Coord>(b.subReports.front().top, 0, b.height);
    if (!makeRoom(head, flow)) return;
    const Coord bandTop = cursor_;
    const int pageAtTop = absolute_;
    emit(std::move(b.commands), flow.x, bandTop, limit(flow));
    if (!inFurniture_) pending_.clear();
    cursor_ = bandTop + head;
    Coord previousBottom = -1;
    for (const auto& slot : b.subReports) {
        // Keeps the gap between sub-reports: if one ends at 150 and the next starts at 170, the
        // cursor moves 20 down from where the first really ended.
        if (previousBottom >= 0) cursor_ += std::max<Coord>(0, slot.top - previousBottom);
        runSubReport(*slot.subReport, slot.state, flow);
        previousBottom = slot.state.top + slot.state.height;
        if (stopped_) return;
    }
    Coord tail = b.trailingHeight;
    if (makeRoom(tail, flow)) {
        emit(std::move(b.trailing), flow.x, cursor_, cursor_ + tail);
        cursor_ += tail;
    }
    // If the sub-reports stayed on the page, the band still takes at least its own height. On a
    // later page bandTop means nothing, so the cursor stays where they ended.
    if (page_ && absolute_ == pageAtTop) cursor_ = std::max(cursor_, std::min(bandTop + b.height, limit(flow)));
}

namespace {

// A command of a breaking band, with the lines of a text that earlier pages printed.
struct Piece {
    DrawCommand command;
    // Index of the first line still to print. Once it is above zero, the command's box covers just
    // the remaining lines.
    std::size_t from = 0;
    bool done = false;
};

// A line has no box and may be drawn upwards, so its higher end counts.
Coord topOf(const DrawCommand& command) {
    return std::visit(
        [](const auto& c) -> Coord {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, LineCommand>) return std::min(c.y1, c.y2);
            else return c.box.top;
        },
        command);
}

// Shifts a command into the coordinates of the next page's part: with a cut at 600, something at
// 700 moves to 100. A text's clip is set to its box so that both move together.
void moveUp(DrawCommand& command, Coord by) {
    std::visit(
        [by](auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, LineCommand>) {
                c.y1 -= by;
                c.y2 -= by;
            } else {
                c.box.top -= by;
                if constexpr (std::is_same_v<T, TextCommand>) c.clip = c.box;
            }
        },
        command);
}

// The text lines [from, from + count) of a piece, in a box of their own at `top`.
TextCommand textPart(const TextCommand& t, std::size_t from, std::size_t count, Coord top) {
    TextCommand part;
    part.lineHeight = t.lineHeight;
    part.font = t.font;
    part.alignment = t.alignment;
    part.transparent = t.transparent;
    part.background = t.background;
    part.box.left = t.box.left;
    part.box.width = t.box.width;
    part.lines.assign(t.lines.begin() + static_cast<std::ptrdiff_t>(from),
                      t.lines.begin() + static_cast<std::ptrdiff_t>(from + count));
    part.box.top = top;
    part.box.height = static_cast<Coord>(count) * t.lineHeight;
    part.clip = part.box;
    return part;
}

}  // namespace

// Prints the band piece by piece. Positions count from the top of the part still to print, which
// stands at the cursor, and everything below a cut is moved up by it for the next turn.
void ReportRun::placeBreaking(BandBlock& block, const Flow& flow) {
    std::vector<Piece> pieces;
    for (auto& command : block.commands) pieces.push_back({std::move(command)});
    Coord rest = block.height;
    auto takeRest = [&](std::vector<DrawCommand>& out) {
        for (auto& p : pieces) {
            if (p.done) continue;
            const auto* t = std::get_if<TextCommand>(&p.command);
            // A text that has begun on an earlier page must go out without the lines printed
            // there.
            if (t && p.from > 0) out.push_back(textPart(*t, p.from, t->lines.size() - p.from, t->box.top));
            else out.push_back(std::move(p.command));
        }
    };
    // Every turn prints a part of the band or starts a page after one that had content, so
    // the band ends within its height's worth of pages.
    while (!stopped_) {
        const Coord room = limit(flow) - cursor_;
        std::vector<DrawCommand> out;
        if (rest <= room) {
            takeRest(out);
            emit(std::move(out), flow.x, cursor_, cursor_ + rest);
            pending_.clear();
            cursor_ += rest;
            return;
        }
        // Lowest cut that no text line crosses; lowering it may cross another text.
        Coord cut = room;
        // Repeats until no text is crossed, and ends because the cut can only fall. Example: room
        // 1000 and a text at 100 with lines of 400 gives two whole lines, so the cut drops to 900.
        for (bool moved = true; moved && cut > 0;) {
            moved = false;
            for (const auto& p : pieces) {
                const auto* t = std::get_if<TextCommand>(&p.command);
                if (p.done || !t || t->box.top >= cut || t->box.bottom() <= cut) continue;
                const Coord lines = t->lineHeight > 0 ? (cut - t->box.top) / t->lineHeight : 0;
                const Coord at = t->box.top + lines * t->lineHeight;
                if (at < cut) {
                    cut = at;
                    moved = true;
                }
            }
        }
        if (cut <= 0) {
            // The room left on this page is too small for a line, but an empty page may do;
            // nothing has been printed in this turn, so the loop simply tries again.
            if (cursor_ > contentTop_) {
                newPage();
                if (!page_) return;
                continue;
            }
            // Not even a line fits an empty page: clipped once, as any band that fits nowhere.
            takeRest(out);
            emit(std::move(out), flow.x, cursor_, cursor_ + room);
            pending_.clear();
            cursor_ += room;
            return;
        }
        for (auto& p : pieces) {
            if (p.done) continue;
            if (topOf(p.command) >= cut) {
                moveUp(p.command, cut);  // below the cut: the next page's part
                continue;
            }
            if (auto* t = std::get_if<TextCommand>(&p.command)) {
                const std::size_t left = t->lines.size() - p.from;
                if (t->box.bottom() <= cut) {
                    if (p.from > 0) out.push_back(textPart(*t, p.from, left, t->box.top));
                    else out.push_back(std::move(p.command));
                    p.done = true;
                    continue;
                }
                // The cut is at a line of this text (see above), so at least one line fits.
                const std::size_t fit =
                    t->lineHeight > 0 ? std::min<std::size_t>(left, static_cast<std::size_t>((cut - t->box.top) / t->lineHeight)) : left;
                out.push_back(textPart(*t, p.from, fit, t->box.top));
                if (fit == left) {
                    p.done = true;
                    continue;
                }
                p.from += fit;
                // The rest starts where its next line stood, counted from the cut: 100 plus two
                // lines of 400 minus a cut of 900 gives 0, the top of the next part.
                t->box.top = t->box.top + static_cast<Coord>(fit) * t->lineHeight - cut;
                t->box.height = static_cast<Coord>(left - fit) * t->lineHeight;
                t->clip = t->box;
                continue;
            }
            // Anything else that starts above the cut prints here, cut off at it.
            std::visit(
                [&](auto& c) {
                    using T = std::decay_t<decltype(c)>;
                    // Lines and shapes are shortened to the cut and do not continue on the next
                    // page. Other kinds keep their box, with the cut passed to emit as the lower
                    // bound.
                    if constexpr (std::is_same_v<T, LineCommand>) {
                        c.y1 = std::min(c.y1, cut);
                        c.y2 = std::min(c.y2, cut);
                    } else if constexpr (std::is_same_v<T, ShapeCommand>) {
                        c.box.height = std::min(c.box.bottom(), cut) - c.box.top;
                    }
                },
                p.command);
            out.push_back(std::move(p.command));
            p.done = true;
        }
        emit(std::move(out), flow.x, cursor_, cursor_ + cut);
        // The first part printed settles the record on this page; the following pages do not count
        // it again.
        pending_.clear();
        cursor_ += cut;
        rest -= cut;
        newPage();
        if (!page_) return;
    }
}

// Reports and their records.

void ReportRun::runBody(const Report& r, const Flow& flow) {
    // Starts the calculations without a reset group afresh, so a child report run for each parent
    // record does not carry totals over.
    resetCalcs(r, nullptr);
    if (const Band* title = bandOf(r, ClassId::TitleBand); title && title->visible) {
        placeBand(title, flow);
        if (title->newPage && !flow.fixed && page_) newPage();
    }
    traverse(r, flow);
    if (const Band* summary = bandOf(r, ClassId::SummaryBand); summary && summary->visible && !stopped_) {
        // The cursor test keeps a summary with its own page from leaving a page without content
        // before it.
        if (summary->newPage && !flow.fixed && page_ && cursor_ > contentTop_) newPage();
        placeBand(summary, flow);
    }
}

// Walks the records: close the groups that ended, open the new ones, add the record to the
// calculations, print the detail, move on. The order matters, since footers need totals without
// the new record and openGroup resets totals before the record is added.
void ReportRun::traverse(const Report& r, const Flow& flow) {
    const Band* detail = bandOf(r, ClassId::DetailBand);
    const int repeats = detail ? std::clamp(detail->bandsPerRecord, 1, 100) : 1;
    Pipeline* p = reportPipeline(r);
    if (!p) {
        // Without data a report prints its detail once, whatever AutoStop says: anything else
        // would never end.
        accumulate(r);
        for (int i = 0; i < repeats; ++i) placeDetail(detail, r, flow);
        endColumns();
        return;
    }
    const auto groups = groupsOf(r);
    std::vector<std::string> previous;
    std::int32_t previousMark = 0;
    bool first = true;
    auto closeGroups = [&](std::size_t from) {
        // Innermost group first. A group leaves the open list after its footer is placed, so a
        // page started by the footer still reprints the group's header.
        for (std::size_t i = groups.size(); i-- > from;) {
            placeBand(groups[i]->footerBand(), flow);
            for (auto it = openGroups_.rbegin(); it != openGroups_.rend(); ++it)
                if (it->group == groups[i]) {
                    // The search runs backwards to close the latest entry of the group; next and
                    // base turn the reverse iterator into one for the same element, as erase
                    // needs.
                    openGroups_.erase(std::next(it).base());
                    break;
                }
        }
    };
    p->GotoFirstRecord();
    while (!stopped_ && !p->CheckEOF()) {
        const auto values = breakValues(groups, r);
        std::size_t changed = groups.size();
        // The first record opens all groups. Later, a change at level i also restarts the groups
        // inside it: with region and city, a new city reopens level 1, a new region both levels.
        if (first) changed = 0;
        else
            for (std::size_t i = 0; i < groups.size(); ++i)
                if (values[i] != previous[i]) {
                    changed = i;
                    break;
                }
        if (!first && changed < groups.size()) {
            // Footers print with the last record of their group.
            const std::int32_t mark = p->GetBookmark();
            // The footer's fields must show the group's last record, so the pipeline steps back
            // and then returns to the record that caused the break.
            p->GotoBookmark(previousMark);
            closeGroups(changed);
            p->GotoBookmark(mark);
        }
        for (std::size_t i = changed; i < groups.size() && !stopped_; ++i) openGroup(*groups[i], flow, r, groups, i, p);
        accumulate(r);
        for (int i = 0; i < repeats; ++i) placeDetail(detail, r, flow);
        previous = values;
        previousMark = p->GetBookmark();
        first = false;
        p->TraverseBy(1);
        // A pipeline that does not move on would print its record for ever.
        if (!p->CheckEOF() && p->GetBookmark() == previousMark) break;
    }
    endColumns();
    // No new record closes the last groups, so they are closed here, with the pipeline back on the
    // last record printed.
    if (!first && !stopped_) {
        p->GotoBookmark(previousMark);
        closeGroups(0);
    }
    // A run stopped at the page limit leaves its groups open. The parent test removes this
    // report's groups and keeps those of the reports around it.
    openGroups_.erase(std::remove_if(openGroups_.begin(), openGroups_.end(),
                                     [&](const OpenGroup& g) { return g.group->parent == &r; }),
                      openGroups_.end());
}

// Gives one text for each group, taken from the current record; a change in a text is what breaks
// the group.
std::vector<std::string> ReportRun::breakValues(const std::vector<const Group*>& groups, const Report& r) {
    std::vector<std::string> values;
    for (const Group* g : groups) {
        if (g->breakType == BreakType::btCustomField) {
            // If no component has this name, breakName is read as a field name below.
            const ReportObject* o = r.findByName(g->breakName);
            if (o && isComponent(o->classId())) {
                const auto& c = static_cast<const Component&>(*o);
                values.push_back(isDataAware(c.classId()) ? fieldString(c) : c.caption);
                continue;
            }
        }
        Pipeline* p = lookup(g->dataPipeline, g->dataPipelineName);
        if (!p) p = reportPipeline(r);
        values.push_back(p ? p->GetFieldAsString(dataFieldName(g->breakName)) : std::string());
    }
    return values;
}

// Decides on a page break first, then resets the group's calculations and prints its header.
// Resetting earlier would spoil the totals in the footer of the page being finished.
void ReportRun::openGroup(const Group& g, const Flow& flow, const Report& r, const std::vector<const Group*>& groups,
                          std::size_t index, Pipeline* p) {
    endColumns();
    // With no body content on the page a break would gain nothing and leave an empty page.
    if (!flow.fixed && page_ && cursor_ > contentTop_) {
        if (g.newPage) {
            newPage();
            if (g.resetPageNo && page_) page_->pageNo = pageNo_ = 1;
        } else if (g.newPageThreshold > 0 && limit(flow) - cursor_ < g.newPageThreshold) {
            newPage();
        } else if (g.keepTogether) {
            const Coord need = estimateGroup(r, groups, index, p, flow.width);
            const Coord fresh = bodyBottom_ - contentTop_;
            // Breaks only if that keeps the group whole: with 300 left and 900 on a fresh page, a
            // group of 500 moves, while one of 1200 starts here because it must split anyway.
            if (need > limit(flow) - cursor_ && need <= fresh) newPage();
        }
    }
    resetCalcs(r, &g);
    // Open once its header stands, so a page its header starts does not reprint it.
    placeBand(g.headerBand(), flow);
    openGroups_.push_back({&g, flow});
}

// Reads ahead through the group's records to add up its height, then returns to the bookmark.
// Headers and footers of inner groups are not counted. Measuring mode keeps the print hook from
// running for records that are not printed yet.
Coord ReportRun::estimateGroup(const Report& r, const std::vector<const Group*>& groups, std::size_t index, Pipeline* p,
                               Coord width) {
    const Coord cap = pageRoom();
    auto height = [&](const Band* b) {
        return b && b->visible ? layoutBand(*b, width, cap, *this, measure_, true).height : Coord{0};
    };
    const std::int32_t mark = p->GetBookmark();
    const auto key = breakValues(groups, r);
    const Band* detail = bandOf(r, ClassId::DetailBand);
    Coord h = height(groups[index]->headerBand()) + height(groups[index]->footerBand());
    // Stops once the sum exceeds a page, as the exact height no longer matters then. Comparing
    // index + 1 values also ends the group when an outer one changes.
    while (h <= cap && !p->CheckEOF() && samePrefix(breakValues(groups, r), key, index + 1)) {
        h += height(detail);
        const std::int32_t before = p->GetBookmark();
        p->TraverseBy(1);
        if (!p->CheckEOF() && p->GetBookmark() == before) break;
    }
    p->GotoBookmark(mark);
    return h;
}

void ReportRun::runSubReport(const Component& sub, const PrintState& state, const Flow& flow) {
    const Report* child = sub.childReport();
    // The depth limit ends reports that nest too deeply by printing nothing more.
    if (!child || depth_ >= kMaxReportNesting) return;
    Flow inner = flow;
    if (!sub.parentWidth) {
        inner.x = flow.x + state.left;
        inner.width = state.width;
    }
    ++depth_;
    switch (sub.printBehavior) {
        case PrintBehavior::pbFixed: {
            const Coord start = cursor_;
            const int pageAtStart = absolute_;
            inner.fixed = true;
            inner.bottom = start + state.height;
            runBody(*child, inner);
            // A fixed sub-report takes up its whole box even when it prints less: starting at 100
            // with a height of 300, it leaves the cursor at 400.
            if (absolute_ == pageAtStart) cursor_ = std::max(cursor_, std::min(start + state.height, bodyBottom_));
            break;
        }
        case PrintBehavior::pbSection: {
            // A section prints on pages of its own, framed by its own header and footer; in a
            // band that starts a page it prints in place, as a child does, since every page
            // it started would start it again.
            if (inFurniture_) {
                runBody(*child, inner);
                break;
            }
            if (page_ && cursor_ > contentTop_) finishPage(false);
            else if (page_) {
                // The open page has no body content, so it is dropped and its numbers are taken
                // back; otherwise an empty page would come out before the section.
                page_.reset();
                --absolute_;
                --pageNo_;
            }
            const Report* saved = furniture_;
            // Set before the section's first page starts, because startPage and finishPage take
            // header, footer and page style from here.
            furniture_ = child;
            if (sub.resetPageNo) resetPageNo_ = true;
            const auto& ps = report_.printerSetup;
            const Coord left = std::max<Coord>(ps.marginLeft, 0);
            runBody(*child, Flow{left, ps.paperWidth - left - std::max<Coord>(ps.marginRight, 0), false, 0});
            // The section's last page must be finished before the furniture is put back, or it
            // would get the outer report's footer.
            if (page_) finishPage(false);
            furniture_ = saved;
            break;
        }
        case PrintBehavior::pbChild: runBody(*child, inner); break;
    }
    --depth_;
}

// What components print.

const PrintState& ReportRun::prepare(const Component& c, bool measuring) {
    auto [it, fresh] = states_.try_emplace(&c);
    PrintState& st = it->second;
    // Copied from the template once per run; afterwards the state belongs to the print hook, whose
    // changes last from record to record.
    if (fresh) {
        st.visible = c.visible;
        st.left = c.left;
        st.top = c.top;
        st.width = c.width;
        st.height = c.height;
        st.color = c.color;
        st.font = c.font;
    }
    // Measuring must leave no trace: no hook call and no change to which repeated values are
    // suppressed.
    if (measuring) return st;
    if (!c.onPrint.empty() && setup_.onPrint) {
        const Report* r = c.owningReport();
        PrintEvent event{c, st, r ? r->units : Units::utInches};
        setup_.onPrint(event);
    }
    if (c.suppressRepeatedValues && c.classId() == ClassId::DBText) {
        const std::string value = dbTextValue(c);
        auto last = lastTexts_.find(&c);
        // Compares the text as it would print, so two values that format alike count as a repeat.
        if (last != lastTexts_.end() && last->second == value) suppressed_.insert(&c);
        else suppressed_.erase(&c);
        lastTexts_[&c] = value;
    }
    return st;
}

std::string ReportRun::fieldString(const Component& c) {
    Pipeline* p = componentPipeline(c);
    return p ? p->GetFieldAsString(dataFieldName(c.dataField)) : std::string();
}

std::string ReportRun::dbTextValue(const Component& c) {
    std::string raw = fieldString(c);
    const auto number = numberIn(raw);
    // Tested on the stored number, before formatting: 0.001 still prints, even as "0.00".
    if (c.blankWhenZero && number && *number == 0) return {};
    // A display format applies to fields that read as a number; any other text prints as stored.
    if (!c.displayFormat.empty() && number) return formatNumber(*number, c.displayFormat);
    return raw;
}

std::string ReportRun::text(const Component& c) {
    switch (c.classId()) {
        case ClassId::Label: return c.caption;
        case ClassId::DBText: return suppressed_.count(&c) ? std::string() : dbTextValue(c);
        case ClassId::DBCalc: return calcText(c);
        case ClassId::SystemVariable: return systemVariableText(c);
        case ClassId::Memo: return c.memoText();
        case ClassId::DBMemo:
        case ClassId::DBBarCode: return fieldString(c);
        case ClassId::RichText: return plainTextOfRtf(c.richText);
        case ClassId::DBRichText: return plainTextOfRtf(fieldString(c));
        case ClassId::BarCode: return c.data;
        default: return {};
    }
}

std::string ReportRun::pictureBytes(const Component& c) {
    Pipeline* p = componentPipeline(c);
    return p ? fieldText(p->GetFieldValue(dataFieldName(c.dataField))) : std::string();
}

bool ReportRun::checked(const Component& c) {
    Pipeline* p = componentPipeline(c);
    return p && isTrueValue(p->GetFieldValue(dataFieldName(c.dataField)));
}

std::string ReportRun::systemVariableText(const Component& c) const {
    // Without a counting pass the best figure is the number of pages started so far.
    const int count = knownPageCount_ > 0 ? knownPageCount_ : absolute_;
    const std::string n = std::to_string(pageNo_), m = std::to_string(count);
    const std::string& f = c.displayFormat;
    const PrintDateTime& when = setup_.printTime;
    auto date = [&] { return formatDateTime(when, f.empty() ? kDefaultDateFormat : std::string_view(f)); };
    auto time = [&] { return formatDateTime(when, f.empty() ? kDefaultTimeFormat : std::string_view(f)); };
    auto both = [&] {
        return f.empty() ? formatDateTime(when, kDefaultDateFormat) + " " + formatDateTime(when, kDefaultTimeFormat)
                         : formatDateTime(when, f);
    };
    switch (c.varType) {
        case VarType::vtDate: return date();
        case VarType::vtTime: return time();
        case VarType::vtDateTime:
        case VarType::vtPrintDateTime: return both();
        case VarType::vtPageNo: return n;
        case VarType::vtPageCount: return m;
        case VarType::vtPageSet: return n + " of " + m;
        case VarType::vtPageNoDesc:
        case VarType::vtPageSetDesc: return "Page " + n + " of " + m;
    }
    return {};
}

// Calculations.

const std::vector<const Component*>& ReportRun::calcsOf(const Report& r) {
    // The list is built at the first request and reused, so the report's components must not
    // change during a run.
    auto [it, fresh] = calcLists_.try_emplace(&r);
    if (fresh) {
        // The report's own bands and groups; a child report counts its own records.
        std::vector<const ReportObject*> todo{&r};
        while (!todo.empty()) {
            const ReportObject* o = todo.back();
            todo.pop_back();
            for (const auto& c : o->children) {
                if (c->classId() == ClassId::ChildReport) continue;
                if (c->classId() == ClassId::DBCalc) it->second.push_back(static_cast<const Component*>(c.get()));
                todo.push_back(c.get());
            }
        }
    }
    return it->second;
}

void ReportRun::Calc::add(double v) {
    // The first value sets both ends; starting from 0 would give a minimum of 0 for the values 3
    // and 5.
    min = count ? std::min(min, v) : v;
    max = count ? std::max(max, v) : v;
    sum += v;
    ++count;
}

void ReportRun::accumulate(const Report& r) {
    pending_.clear();
    for (const Component* c : calcsOf(r)) {
        Calc& k = calcs_[c];
        Pipeline* p = componentPipeline(*c);
        const double v = p ? p->GetFieldAsDouble(dataFieldName(c->dataField)) : 0;
        // Saves the state before the record is added, so that finishPage can print the page
        // without it. A record without a pipeline adds 0 but still counts.
        pending_.push_back({c, k, v});
        k.add(v);
    }
}

void ReportRun::resetPageCalcs() {
    for (const auto& [report, calcs] : calcLists_)
        for (const Component* c : calcs)
            if (c->resetPage) calcs_[c] = Calc{};
    // The pending record will print on the page now starting, so its value is the first of the new
    // page's calculations.
    for (const Pending& p : pending_)
        if (p.calc->resetPage) calcs_[p.calc].add(p.value);
}

void ReportRun::resetCalcs(const Report& r, const Group* group) {
    for (const Component* c : calcsOf(r)) {
        // Without a group, the calculations that name no reset group are meant; with one, those
        // that name it.
        const bool mine = group ? core::sameStreamName(c->resetGroup, group->name) : c->resetGroup.empty();
        if (mine) calcs_[c] = Calc{};
    }
}

std::string ReportRun::calcText(const Component& c) {
    const Calc& k = calcs_[&c];
    double v = 0;
    switch (c.dbCalcType) {
        case DBCalcType::dcSum: v = k.sum; break;
        case DBCalcType::dcCount: v = static_cast<double>(k.count); break;
        case DBCalcType::dcMax: v = k.max; break;
        case DBCalcType::dcMin: v = k.min; break;
        // An average over no records is 0 rather than a division by zero.
        case DBCalcType::dcAverage: v = k.count ? k.sum / static_cast<double>(k.count) : 0; break;
    }
    if (c.blankWhenZero && v == 0) return {};
    return c.displayFormat.empty() ? fieldText(v) : formatNumber(v, c.displayFormat);
}

}  // namespace qv::reports
