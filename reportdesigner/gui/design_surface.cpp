/*
 * Draws a report's bands and components on a widget and lets the mouse select, place, move and
 * resize them. relayout turns band order and heights into a stack of pixel positions that painting
 * and hit testing both read, so it must run again when a band's height changes. The report keeps
 * its own units, and scale_ converts them to pixels. A press chooses the kind of drag and records
 * start values, moves compute from those values, and the release ends the drag. beforeChange runs
 * ahead of an edit and changed after it.
 */
#include "reportdesigner/gui/design_surface.h"

#include "controls/widgets/qt_bridge.h"
#include "reports/model/class_registry.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qv::ui::forge {

namespace {

QString bandCaption(const Band& b) {
    switch (b.classId()) {
        case ClassId::TitleBand: return "Title";
        case ClassId::HeaderBand: return "Header";
        case ClassId::DetailBand: return "Detail";
        case ClassId::FooterBand: return "Footer";
        case ClassId::SummaryBand: return "Summary";
        case ClassId::GroupHeaderBand:
        case ClassId::GroupFooterBand: {
            // The group's breakName is added in brackets, as in "Group Header[City]"; a band whose
            // parent is not a group shows only its kind.
            const auto* g = b.parent ? dynamic_cast<const reports::Group*>(b.parent) : nullptr;
            const QString kind = b.classId() == ClassId::GroupHeaderBand ? "Group Header" : "Group Footer";
            return g ? kind + "[" + toQt(g->breakName) + "]" : kind;
        }
        default: return toQt(b.className());
    }
}

// What a component shows on the surface: its caption, its field, or its kind.
QString componentText(const Component& c) {
    switch (c.classId()) {
        case ClassId::Label:
        case ClassId::Region:
        case ClassId::SubReport: return toQt(c.caption.empty() ? c.name : c.caption);
        case ClassId::Memo: return toQt(c.lines.empty() ? c.name : c.lines.front());
        case ClassId::DBText:
        case ClassId::DBMemo:
        case ClassId::DBRichText:
        case ClassId::DBImage:
        case ClassId::DBBarCode:
        case ClassId::DBCalc: return toQt(c.dataField.empty() ? c.name : c.dataField);
        case ClassId::BarCode: return toQt(c.data.empty() ? c.name : c.data);
        default: return toQt(c.name);
    }
}

bool isSelected(const std::vector<ReportObject*>& s, const ReportObject* o) {
    return std::find(s.begin(), s.end(), o) != s.end();
}

}  // namespace

DesignSurface::DesignSurface(QWidget* parent) : QWidget(parent) {
    setObjectName("designSurface");
    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // change on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

void DesignSurface::setReport(Report* report) {
    report_ = report;
    // The selection points to objects of the previous report, so it must go with it.
    // selectionChanged is not called here. A null report is allowed and leaves no bands.
    selection_.clear();
    relayout();
}

Coord DesignSurface::gridStep() const {
    if (!report_) return 3175;
    switch (report_->units) {
        case reports::Units::utMillimeters:
        case reports::Units::utMMThousandths: return 2000;
        case reports::Units::utScreenPixels:
        // With 25400 units and 96 pixels to the inch, 8 pixels are 2116.7 units.
        case reports::Units::utPrinterPixels: return 2117;  // 8 screen pixels
        case reports::Units::utInches: break;
    }
    return 3175;  // an eighth of an inch
}

Coord DesignSurface::snapped(Coord v) const {
    if (!snap_) return v;
    const Coord g = gridStep();
    // Rounds to the nearest grid line, not down: with a step of 3175, 4000 gives 3175 and 5000
    // gives 6350.
    return static_cast<Coord>(std::llround(static_cast<double>(v) / static_cast<double>(g))) * g;
}

// Serves vertical distances too, as both axes share one scale. With scale_ at 96/25400, 10 pixels
// become 2646 units.
Coord DesignSurface::toCoordX(int px) const { return static_cast<Coord>(std::llround(px / scale_)); }

int DesignSurface::pageWidthPx() const {
    if (!report_) return 600;
    const auto& p = report_->printerSetup;
    // Landscape takes the paper's height as the width; the margins are not swapped.
    const Coord w = p.orientation == reports::Orientation::poLandscape ? p.paperHeight : p.paperWidth;
    return std::max(50, static_cast<int>((w - p.marginLeft - p.marginRight) * scale_));
}

void DesignSurface::relayout() {
    places_.clear();
    int y = kRuler;
    if (report_)
        for (Band* b : bandsInOrder(*report_)) {
            const int h = std::max(0, static_cast<int>(std::lround(b->height * scale_)));
            // Each band takes a caption strip, its body and one pixel for the bottom edge line, so
            // after a body of 50 pixels the next strip starts kStrip + 51 below this one.
            places_.push_back({b, y, y + kStrip, h});
            y += kStrip + h + 1;
        }
    // sizeHint reads places_, so this has to follow the loop.
    setMinimumSize(sizeHint());
    update();
}

QSize DesignSurface::sizeHint() const {
    int h = kRuler;
    if (!places_.empty()) h = places_.back().bodyTop + places_.back().bodyHeight + 40;
    return {kRuler + pageWidthPx() + 40, std::max(h, 200)};
}

// The result points into places_ and is valid only until the next relayout. Null means the band is
// not in the current layout.
const DesignSurface::BandPlace* DesignSurface::placeOf(const Band& b) const {
    for (const auto& p : places_)
        if (p.band == &b) return &p;
    return nullptr;
}

QRect DesignSurface::bandBody(const Band& b) const {
    const auto* p = placeOf(b);
    return p ? QRect(kRuler, p->bodyTop, pageWidthPx(), p->bodyHeight) : QRect();
}

QRect DesignSurface::bandStrip(const Band& b) const {
    const auto* p = placeOf(b);
    return p ? QRect(kRuler, p->stripTop, pageWidthPx(), kStrip) : QRect();
}

QRect DesignSurface::componentRect(const Component& c) const {
    Coord left = c.left, top = c.top;
    const ReportObject* o = c.parent;
    // A region's components stand inside it.
    while (o && o->classId() == ClassId::Region) {
        const auto& r = static_cast<const Component&>(*o);
        // Positions are relative to the parent, so each enclosing region adds its offset: left
        // 2000 in a region at 5000 lies 7000 from the band's left.
        left += r.left;
        top += r.top;
        o = o->parent;
    }
    // Without a band at the end of the chain the rectangle is empty and contains no point, so
    // componentAt passes over it.
    if (!o || !isBand(o->classId())) return {};
    const auto* p = placeOf(static_cast<const Band&>(*o));
    if (!p) return {};
    // Each side is at least 2 pixels, so a very thin component can still be seen and hit.
    return QRect(kRuler + static_cast<int>(std::lround(left * scale_)), p->bodyTop + static_cast<int>(std::lround(top * scale_)),
                 std::max(2, static_cast<int>(std::lround(c.width * scale_))), std::max(2, static_cast<int>(std::lround(c.height * scale_))));
}

void DesignSurface::select(std::vector<ReportObject*> objects) {
    selection_ = std::move(objects);
    update();
    // Comes after the assignment so that a handler reads the new selection.
    if (selectionChanged) selectionChanged();
}

Band* DesignSurface::bandAt(QPoint pt) const {
    // The span includes the edge line, so bands meet without a gap. Only y counts, so the ruler
    // beside a band belongs to it as well.
    for (const auto& p : places_)
        if (pt.y() >= p.stripTop && pt.y() < p.bodyTop + p.bodyHeight + 1) return p.band;
    return nullptr;
}

Component* DesignSurface::componentAt(QPoint pt) const {
    Component* hit = nullptr;
    for (const auto& p : places_)
        for (Component* c : componentsOf(*p.band))
            if (componentRect(*c).contains(pt)) hit = c;  // the last drawn is on top
    return hit;
}

// Runs beforeChange once per drag, while the report still holds its old values. dragChanged_ then
// blocks repeats and tells mouseReleaseEvent that something changed.
void DesignSurface::startChange() {
    if (!dragChanged_ && beforeChange) beforeChange();
    dragChanged_ = true;
}

void DesignSurface::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (!report_ || event->button() != Qt::LeftButton) return;
    const QPoint pt = event->position().toPoint();
    pressAt_ = pt;
    dragChanged_ = false;
    drag_ = Drag::None;
    Band* band = bandAt(pt);
    // A pending component is placed before any drag is considered. A press outside the bands
    // leaves it pending.
    if (pending_) {
        if (!band) return;
        const QRect body = bandBody(*band);
        if (beforeChange) beforeChange();
        Component& c = placeComponent(*band, *pending_, snapped(toCoordX(pt.x() - body.left())),
                                      snapped(toCoordX(std::max(0, pt.y() - body.top()))));
        // Reset only after placeComponent has read it. relayout comes before the callbacks, so
        // they find current positions.
        pending_.reset();
        relayout();
        select({&c});
        if (placed) placed(c);
        if (changed) changed();
        return;
    }
    // Band edges win over components and are caught within 2 pixels: an edge at y 200 reacts from
    // 198 to 202. A band of zero height can be pulled open this way.
    for (const auto& p : places_)
        if (std::abs(pt.y() - (p.bodyTop + p.bodyHeight)) <= 2) {
            drag_ = Drag::BandHeight;
            dragBand_ = p.band;
            bandStartHeight_ = p.band->height;
            return;
        }
    // Handles are tested before whole components, because a handle lies inside its component and
    // the press would otherwise start a move. Only the component whose handle is hit gets resized.
    for (ReportObject* o : selection_)
        if (isComponent(o->classId())) {
            const QRect r = componentRect(static_cast<Component&>(*o));
            if (QRect(r.right() - kHandle + 1, r.bottom() - kHandle + 1, kHandle + 2, kHandle + 2).contains(pt)) {
                drag_ = Drag::Resize;
                auto* c = static_cast<Component*>(o);
                starts_ = {{c, c->left, c->top, c->width, c->height}};
                return;
            }
        }
    if (Component* c = componentAt(pt)) {
        std::vector<ReportObject*> s = selection_;
        // Shift adds or removes the component. A plain press on a selected one keeps the
        // selection, so several can be dragged together.
        if (event->modifiers() & Qt::ShiftModifier) {
            if (isSelected(s, c)) s.erase(std::find(s.begin(), s.end(), c));
            else s.push_back(c);
        } else if (!isSelected(s, c)) {
            s = {c};
        }
        select(s);
        drag_ = Drag::Move;
        // Start values come from the updated selection; bands and the report itself are left out,
        // as only components move.
        starts_.clear();
        for (ReportObject* o : selection_)
            if (isComponent(o->classId())) {
                auto* m = static_cast<Component*>(o);
                starts_.push_back({m, m->left, m->top, m->width, m->height});
            }
        return;
    }
    if (band) select({band});
    else select({report_});
}

void DesignSurface::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    if (drag_ == Drag::None) {
        bool onEdge = false;
        for (const auto& p : places_)
            if (std::abs(pt.y() - (p.bodyTop + p.bodyHeight)) <= 2) onEdge = true;
        setCursor(onEdge ? Qt::SizeVerCursor : pending_ ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    // Measured from the press point, not from the last event, so snapping errors do not add up
    // during a drag.
    const Coord dx = toCoordX(pt.x() - pressAt_.x()), dy = toCoordX(pt.y() - pressAt_.y());
    // A press without movement edits nothing. After a first change, zero distance is applied too,
    // so dragging back works.
    if (dx == 0 && dy == 0 && !dragChanged_) return;
    switch (drag_) {
        case Drag::BandHeight:
            startChange();
            dragBand_->height = std::max<Coord>(0, snapped(bandStartHeight_ + dy));
            // A new height shifts the bands below, so the layout is rebuilt; the component drags
            // only need a repaint.
            relayout();
            break;
        case Drag::Resize:
            startChange();
            for (auto& s : starts_) {
                // Snaps the right edge, not the width: left 1000, width 5000 and dx 700 on a 3175
                // grid put the edge at 6350, so the width becomes 5350. The minimum is a quarter
                // of a grid step.
                s.c->width = std::max<Coord>(gridStep() / 4, snapped(s.left + s.width + dx) - s.left);
                s.c->height = std::max<Coord>(gridStep() / 4, snapped(s.top + s.height + dy) - s.top);
            }
            update();
            break;
        case Drag::Move:
            startChange();
            for (auto& s : starts_) {
                // Each component snaps by itself and stops at 0, so distances within a group can
                // change.
                s.c->left = std::max<Coord>(0, snapped(s.left + dx));
                s.c->top = std::max<Coord>(0, snapped(s.top + dy));
            }
            update();
            break;
        case Drag::None: break;
    }
}

void DesignSurface::mouseReleaseEvent(QMouseEvent*) {
    // Read before the reset, so that changed runs with the drag state already cleared, and not
    // after a plain click.
    const bool was = dragChanged_;
    drag_ = Drag::None;
    dragChanged_ = false;
    starts_.clear();
    if (was && changed) changed();
}

void DesignSurface::drawRulers(QPainter& p) {
    const QColor face(240, 240, 232);
    p.fillRect(QRect(0, 0, width(), kRuler), face);
    p.fillRect(QRect(0, 0, kRuler, height()), face);
    p.setPen(Qt::black);
    const bool metric = report_ && (report_->units == reports::Units::utMillimeters || report_->units == reports::Units::utMMThousandths);
    // Metric ticks stand 1 mm apart with a label every 10 mm, so 20000 reads 20. Otherwise ticks
    // are eighths of an inch and labels whole inches; 8 times 3175 is exactly 25400, so the
    // remainder test finds each inch.
    const Coord minor = metric ? 1000 : 3175, major = metric ? 10000 : 25400;
    QFont f = font();
    f.setPointSize(7);
    p.setFont(f);
    for (Coord x = 0; kRuler + x * scale_ < width(); x += minor) {
        const int px = kRuler + static_cast<int>(std::lround(x * scale_));
        const bool big = x % major == 0;
        p.drawLine(px, kRuler - (big ? 10 : 4), px, kRuler - 1);
        if (big) p.drawText(px + 2, 10, QString::number(x / major * (metric ? 10 : 1)));
    }
    // The vertical scale starts at zero in each band, because component tops are measured from the
    // band's body.
    for (const auto& pl : places_)
        for (Coord y = 0; y * scale_ <= pl.bodyHeight; y += minor) {
            const int py = pl.bodyTop + static_cast<int>(std::lround(y * scale_));
            const bool big = y % major == 0;
            p.drawLine(kRuler - (big ? 10 : 4), py, kRuler - 1, py);
        }
}

void DesignSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(160, 160, 160));
    if (!report_) return;
    drawRulers(p);
    const int w = pageWidthPx();
    const Coord g = gridStep();
    for (const auto& pl : places_) {
        p.fillRect(QRect(kRuler, pl.stripTop, w, kStrip), isSelected(selection_, pl.band) ? QColor(140, 170, 220) : QColor(212, 208, 200));
        p.setPen(Qt::black);
        p.drawText(QRect(kRuler + 4, pl.stripTop, w - 8, kStrip), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(*pl.band));
        const QRect body(kRuler, pl.bodyTop, w, pl.bodyHeight);
        p.fillRect(body, Qt::white);
        p.setPen(QColor(200, 200, 200));
        for (Coord y = 0; y * scale_ < pl.bodyHeight; y += g)
            for (Coord x = 0; x * scale_ < w; x += g)
                p.drawPoint(kRuler + static_cast<int>(x * scale_), pl.bodyTop + static_cast<int>(y * scale_));
        p.setPen(QColor(90, 90, 90));
        p.drawLine(kRuler, pl.bodyTop + pl.bodyHeight, kRuler + w, pl.bodyTop + pl.bodyHeight);
        p.save();
        // Keeps components within their band's body. Without the restore after the loop, the clip
        // would also cut off the next band's strip.
        p.setClipRect(body);
        for (Component* c : componentsOf(*pl.band)) {
            const QRect r = componentRect(*c);
            if (c->classId() == ClassId::Line) {
                // Converts points to pixels at 96 per inch, whatever scale_ is: 1.5 becomes 2
                // pixels, and thinner lines are drawn at 1.
                p.setPen(QPen(Qt::black, std::max(1.0, c->weight * 96.0 / 72.0)));
                switch (c->position) {
                    case reports::LinePosition::lpTop: p.drawLine(r.topLeft(), r.topRight()); break;
                    case reports::LinePosition::lpBottom: p.drawLine(r.bottomLeft(), r.bottomRight()); break;
                    case reports::LinePosition::lpLeft: p.drawLine(r.topLeft(), r.bottomLeft()); break;
                    case reports::LinePosition::lpRight: p.drawLine(r.topRight(), r.bottomRight()); break;
                }
            } else {
                p.fillRect(r, c->transparent ? QColor(0, 0, 0, 0) : QColor(255, 255, 240));
                p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
                if (c->classId() == ClassId::Shape || c->classId() == ClassId::Region) p.setPen(Qt::black);
                // drawRect with a one-pixel pen reaches one pixel past the given size, so the -1
                // keeps the outline inside r.
                p.drawRect(r.adjusted(0, 0, -1, -1));
                QFont f(toQt(c->font.name));
                // Points to pixels in whole numbers: 9 gives 12 and 10 gives 13, with 6 as the
                // least.
                f.setPixelSize(std::max(6, c->font.size * 96 / 72));
                f.setBold(c->font.style & reports::kFontBold);
                p.setFont(f);
                p.setPen(Qt::black);
                const int align = c->alignment == reports::Alignment::taRightJustify ? Qt::AlignRight
                                  : c->alignment == reports::Alignment::taCenter     ? Qt::AlignHCenter
                                                                                     : Qt::AlignLeft;
                p.drawText(r, align | Qt::AlignTop, componentText(*c));
            }
            if (isSelected(selection_, c)) {
                p.setPen(QPen(QColor(0, 0, 200), 1));
                // This frame lies one pixel outside r on each side. The filled square marks the
                // handle that mousePressEvent looks for, so the two must be changed together.
                p.drawRect(r.adjusted(-1, -1, 0, 0));
                p.fillRect(QRect(r.right() - kHandle + 1, r.bottom() - kHandle + 1, kHandle, kHandle), QColor(0, 0, 200));
            }
        }
        p.restore();
    }
}

}  // namespace qv::ui::forge
