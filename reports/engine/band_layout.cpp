/*
 * Lays out a single band in passes over a flat list of its components and turns the result into
 * drawing commands. Components are collected with their print states, measured, and placed below
 * what they shift relative to; then the band's height is settled and what depends on it is moved.
 * Drawing comes last and reads the final positions. A band with sub-reports is split into what
 * prints with the band and what follows them. placeCommands then shifts such commands to another
 * origin and cuts their texts at a bottom edge.
 */
#include "reports/engine/band_layout.h"

#include "core/streams/stored_picture.h"

#include <algorithm>

namespace qv::reports {
namespace {

// A component on its way through the passes. The vertical design position stays in st.top and
// st.height, while top and height take the result; the difference between the two is how far it
// moved or grew, which later passes rely on.
struct Item {
    const Component* c = nullptr;
    PrintState st;
    // Regions are named by index, not pointer, because the list still grows while it is collected;
    // -1 means the component stands directly in the band.
    int region = -1;  // index of the region it stands in
    bool visible = true;
    Coord top = 0, height = 0;  // final, relative to the band
    std::vector<std::string> lines;
    Coord lineHeight = 0;
    // Resolving marks a component whose position is being worked out further up the call chain,
    // which is how a loop of references is noticed.
    enum { Unresolved, Resolving, Resolved } placed = Unresolved;
    bool trailing = false;
    Coord bottom() const { return top + height; }
    Coord designBottom() const { return st.top + st.height; }
};

// These print a text that may be wrapped or sized to its width, but keep their designed height.
// The memo classes below are always wrapped and can grow.
bool isTextClass(ClassId id) {
    switch (id) {
        case ClassId::Label:
        case ClassId::DBText:
        case ClassId::DBCalc:
        case ClassId::SystemVariable:
        case ClassId::Variable: return true;
        default: return false;
    }
}

bool isMemoClass(ClassId id) {
    return id == ClassId::Memo || id == ClassId::DBMemo || id == ClassId::RichText || id == ClassId::DBRichText;
}

// Good for one run(): items_ is filled there and not cleared. The band, content and measure are
// held by reference and must outlive it.
class BandLayout {
public:
    BandLayout(const Band& band, Coord width, Coord maxHeight, BandContent& content, const TextMeasure& measure,
               bool measuring)
        : band_(band), width_(width), maxHeight_(std::max<Coord>(maxHeight, 0)), content_(content), measure_(measure),
          measuring_(measuring) {}

    // The order of the passes matters. Regions grow from their measured children, tops need final
    // heights above them, the band's height needs the tops, and the moves with the parent need the
    // band's height.
    BandBlock run() {
        collect(band_, -1, true);
        for (auto& it : items_) measureItem(it);
        growRegions();
        for (std::size_t i = 0; i < items_.size(); ++i) resolveTop(i, 0);
        const Coord design = std::max<Coord>(clampCoord(band_.height), 0);
        Coord h = design;
        // A band that is not dynamic keeps its designed height here.
        if (band_.printHeight == PrintHeight::phDynamic) h = dynamicHeight(design);
        applyParentMoves(design, h);

        BandBlock block;
        block.height = h;
        // Memos inside a region do not count; just a visible stretching memo directly in a dynamic
        // band lets it break.
        block.breaks = band_.printHeight == PrintHeight::phDynamic &&
                       std::any_of(items_.begin(), items_.end(), [](const Item& it) {
                           return it.visible && it.region < 0 && isMemoClass(it.c->classId()) && it.c->stretch;
                       });
        // Points into items_, which no longer changes size at this stage.
        const Item* lastSub = nullptr;
        for (const auto& it : items_)
            if (it.visible && it.c->classId() == ClassId::SubReport && it.region < 0) {
                block.subReports.push_back({it.c, it.st, it.top});
                lastSub = &it;
            }
        std::sort(block.subReports.begin(), block.subReports.end(),
                  [](const SubReportSlot& a, const SubReportSlot& b) { return a.top < b.top; });
        if (lastSub) {
            const Coord subBottom = lastSub->st.top + lastSub->st.height;
            // The part of the band designed below the sub-report. In a band of 500 with a
            // sub-report at 100 and 50 high, this is 350.
            block.trailingHeight = std::max<Coord>(0, design - subBottom);
            for (auto& it : items_)
                if (it.region < 0 && it.c->classId() != ClassId::SubReport &&
                    (it.c->shiftWithParent || isSubReportName(it.c->shiftRelativeTo))) {
                    it.trailing = true;
                    // Measured from the designed end of the sub-report: with that end at 150, a
                    // component designed at 200 gets 50. This replaces the top from the earlier
                    // passes.
                    it.top = std::max<Coord>(0, it.st.top - subBottom);
                }
            // The room the sub-reports really take is not known here, so the block reports the
            // designed height.
            block.height = design;
        }
        // A static band cuts its texts at the designed height; otherwise the limit is so far down
        // that it cuts nothing.
        const Coord clipBottom = band_.printHeight == PrintHeight::phStatic ? design : kCoordLimit;
        for (const auto& it : items_) {
            // What stands in a hidden region is hidden with it, whatever its own state says.
            if (!it.visible || (it.region >= 0 && !items_[it.region].visible)) continue;
            draw(it, it.trailing ? block.trailing : block.commands, it.trailing ? kCoordLimit : clipBottom);
        }
        return block;
    }

private:
    // Adds the components in their stored order, a region before its children, so the region's
    // index is known when the children are added. That order is also the drawing order.
    void collect(const ReportObject& parent, int region, bool topLevel) {
        for (const auto& child : parent.children) {
            if (!isComponent(child->classId())) continue;
            const auto& c = static_cast<const Component&>(*child);
            Item it;
            it.c = &c;
            it.region = region;
            // Kept as a copy, because measuring changes left and width for this layout.
            it.st = content_.prepare(c, measuring_);
            it.visible = it.st.visible;
            // Holding the values to the coordinate range, with no negative sizes, lets the later
            // passes add them up without checking again.
            it.st.left = clampCoord(it.st.left);
            it.st.top = clampCoord(it.st.top);
            it.st.width = std::max<Coord>(clampCoord(it.st.width), 0);
            it.st.height = std::max<Coord>(clampCoord(it.st.height), 0);
            items_.push_back(std::move(it));
            // Regions hold components of their own; nothing else nests printable children.
            if (c.classId() == ClassId::Region && topLevel)
                collect(c, static_cast<int>(items_.size()) - 1, false);
        }
    }

    bool isSubReportName(const std::string& name) const {
        // An empty reference means no shifting, so it must not match a sub-report without a name.
        if (name.empty()) return false;
        for (const auto& it : items_)
            if (it.c->classId() == ClassId::SubReport && core::sameStreamName(it.c->name, name)) return true;
        return false;
    }

    // Wraps the text and settles the height. Hidden components are not asked for their text.
    void measureItem(Item& it) {
        const ClassId id = it.c->classId();
        it.height = it.st.height;
        if (isMemoClass(id) && it.visible) {
            it.lineHeight = measure_.lineHeight(it.st.font) + std::max<Coord>(clampCoord(it.c->leading), 0);
            // The most lines worth wrapping: with a limit of 1000 and lines of 160 this is 6 + 1 =
            // 7, so the last one may be cut. A line height of 0 would divide by zero and gives one
            // line instead.
            const std::size_t fit = it.lineHeight > 0 ? static_cast<std::size_t>(maxHeight_ / it.lineHeight) + 1 : 1;
            const std::size_t room =
                it.c->stretch ? fit : (it.lineHeight > 0 ? static_cast<std::size_t>(it.st.height / it.lineHeight) + 1 : 1);
            it.lines = wrapText(content_.text(*it.c), it.st.width, it.st.font, measure_, true, it.c->charWrap, room);
            // Three lines of 160 make 480, even when the memo was designed taller; no lines make
            // 0.
            if (it.c->stretch) it.height = std::min<Coord>(static_cast<Coord>(it.lines.size()) * it.lineHeight, maxHeight_);
        } else if (isTextClass(id) && it.visible) {
            const std::string text = content_.text(*it.c);
            it.lineHeight = measure_.lineHeight(it.st.font);
            // The box takes the text's width and keeps the edge or middle it is aligned to. With
            // left 100, width 300 and a text of 200, right alignment moves left to 200, centring
            // to 150.
            if (it.c->autoSize && !it.c->wordWrap) {
                const Coord w = std::min(measure_.textWidth(text, it.st.font), kCoordLimit);
                if (it.c->alignment == Alignment::taRightJustify) it.st.left += it.st.width - w;
                else if (it.c->alignment == Alignment::taCenter) it.st.left += (it.st.width - w) / 2;
                it.st.width = w;
            }
            const std::size_t room = it.lineHeight > 0 ? static_cast<std::size_t>(it.st.height / it.lineHeight) + 1 : 1;
            it.lines = it.c->wordWrap ? wrapText(text, it.st.width, it.st.font, measure_, true, false, room)
                                      : std::vector<std::string>{text};
        }
        // Something that stretches and prints nothing takes no room, so what shifts after it
        // moves up.
        if (!it.visible && isStretchable(id)) it.height = 0;
    }

    // A stretching region grows by the largest growth among its stretchable children: 50 and 120
    // make it 120 taller. Growth starts at 0, so children that shrink do not make it smaller.
    void growRegions() {
        for (std::size_t r = 0; r < items_.size(); ++r) {
            Item& region = items_[r];
            if (region.c->classId() != ClassId::Region || !region.visible || !region.c->stretch) continue;
            Coord growth = 0;
            for (const auto& it : items_)
                if (it.region == static_cast<int>(r) && isStretchable(it.c->classId()))
                    growth = std::max(growth, it.height - it.st.height);
            region.height = std::min(region.st.height + growth, maxHeight_);
        }
    }

    // Looks among components of the same region, or directly in the band for -1; the first match
    // wins.
    const Item* byName(const std::string& name, int region) const {
        for (const auto& it : items_)
            if (it.region == region && core::sameStreamName(it.c->name, name)) return &it;
        return nullptr;
    }

    // Below what it shifts relative to, as far below as it was designed; a chain that loops
    // keeps the designed position where it closes.
    void resolveTop(std::size_t i, int depth) {
        Item& it = items_[i];
        if (it.placed == Item::Resolved) return;
        // Reached again while still in work, or too deep: the designed top is used and the state
        // is left alone, so the caller sees it is not resolved. If A and B refer to each other and
        // A comes first, B keeps its designed top and A is placed below B.
        if (it.placed == Item::Resolving || depth > 64) {
            it.top = it.st.top;
            return;
        }
        it.placed = Item::Resolving;
        it.top = it.st.top;
        if (it.region >= 0) {
            resolveTop(static_cast<std::size_t>(it.region), depth + 1);
            const Item& region = items_[it.region];
            // Children move with their region: one designed at 100 and now at 140 takes them 40
            // down. The region is resolved first for that reason.
            it.top = it.st.top + (region.top - region.st.top);
        }
        if (const Item* before = byName(it.c->shiftRelativeTo, it.region); before && before != &it) {
            const auto index = static_cast<std::size_t>(before - items_.data());
            resolveTop(index, depth + 1);
            const Item& b = items_[index];
            // Keeps the designed gap. A memo designed from 0 to 100 that now ends at 250 puts a
            // label designed at 120 at 250 + 20 = 270.
            if (b.placed == Item::Resolved) it.top = b.bottom() + (it.st.top - b.designBottom());
        }
        it.placed = Item::Resolved;
    }

    // Hidden followers do not count, so a chain whose later parts do not print ends at the last
    // one that does.
    bool isShiftedFrom(const Item& before) const {
        for (const auto& it : items_)
            if (&it != &before && it.visible && it.region == before.region && core::sameStreamName(it.c->shiftRelativeTo, before.c->name))
                return true;
        return false;
    }

    // The designed height plus the largest growth at the end of a chain, which can be negative and
    // shrink the band. In a band of 300, a memo that ends 150 lower gives 450; one that ends 80
    // higher gives 220, or 260 if a fixed component ends there.
    Coord dynamicHeight(Coord design) const {
        bool any = false;
        Coord growth = 0, staticBottom = 0;
        for (const auto& it : items_) {
            if (it.region >= 0) continue;
            if (isStretchable(it.c->classId())) {
                // Inside a chain only its end counts: the room below the others holds the rest.
                if (isShiftedFrom(it)) continue;
                const Coord g = it.bottom() - it.designBottom();
                // The first value is taken as it is; comparing it with the starting 0 would lose a
                // negative growth. A hidden memo designed 100 high has height 0 and, if it has not
                // moved, counts as -100.
                growth = any ? std::max(growth, g) : g;
                any = true;
            } else if (it.visible && !it.c->shiftWithParent && !it.c->stretchWithParent && !it.c->parentHeight) {
                // Components tied to the band's height are left out, since they follow it and must
                // not hold it open.
                staticBottom = std::max(staticBottom, it.designBottom());
            }
        }
        // The upper limit is never below the design, so a band designed taller than the limit
        // keeps its own height.
        return std::clamp<Coord>(std::max(design + growth, staticBottom), 0, std::max(maxHeight_, design));
    }

    // Applies the change in height, which may be negative, to components standing directly in the
    // band. Stretchable ones are skipped because their size and place helped to set that height. A
    // component that takes the parent's height overrides both earlier adjustments.
    void applyParentMoves(Coord design, Coord h) {
        const Coord delta = h - design;
        for (auto& it : items_) {
            if (it.region >= 0 || isStretchable(it.c->classId())) continue;
            if (it.c->shiftWithParent) it.top += delta;
            if (it.c->stretchWithParent) it.height = std::max<Coord>(0, it.height + delta);
            if (it.c->parentHeight) {
                it.top = 0;
                it.height = h;
            }
            if (it.c->parentWidth) {
                it.st.left = 0;
                it.st.width = width_;
            }
        }
    }

    void draw(const Item& it, std::vector<DrawCommand>& out, Coord clipBottom) {
        const Component& c = *it.c;
        const Box box{it.st.left, it.top, it.st.width, it.height};
        const ClassId id = c.classId();
        if (isTextClass(id) || isMemoClass(id)) {
            TextCommand t;
            t.box = box;
            t.clip = box;
            // A stretching memo shows all it measured; anything else stays in its box.
            if (isMemoClass(id) && c.stretch) t.clip.height = it.height;
            // Cuts the text at the band's bottom: a box from 200 to 300 with the limit at 250
            // leaves 50, and one wholly below it leaves 0.
            t.clip.height = std::max<Coord>(0, std::min(t.clip.bottom(), clipBottom) - t.clip.top);
            t.lines = it.lines;
            t.lineHeight = it.lineHeight;
            t.font = it.st.font;
            t.alignment = c.alignment;
            t.transparent = c.transparent;
            t.background = it.st.color;
            out.push_back(std::move(t));
            return;
        }
        switch (id) {
            case ClassId::Shape:
            case ClassId::Region: {
                // A region without outline and fill draws nothing itself; its children are
                // separate items and still print.
                if (id == ClassId::Region && c.pen.style == PenStyle::psClear && c.brush.style == BrushStyle::bsClear) return;
                ShapeCommand s;
                s.box = box;
                s.pen = c.pen;
                // The pen's width is in screen pixels and is converted to layout units after being
                // held to 0 to 100.
                s.penWidth = std::clamp<Coord>(c.pen.width, 0, 100) * kCoordPerInch / kScreenPixelsPerInch;
                s.brush = c.brush;
                if (id == ClassId::Shape) {
                    const ShapeType k = c.shape;
                    if (k == ShapeType::stSquare || k == ShapeType::stRoundSquare || k == ShapeType::stCircle) {
                        // Squares and circles use the shorter side and are centred in the box: 400
                        // by 200 gives a side of 200, moved 100 to the right.
                        const Coord side = std::min(box.width, box.height);
                        s.box = {box.left + (box.width - side) / 2, box.top + (box.height - side) / 2, side, side};
                    }
                    s.kind = k == ShapeType::stRoundRect || k == ShapeType::stRoundSquare ? ShapeKind::RoundRect
                             : k == ShapeType::stEllipse || k == ShapeType::stCircle       ? ShapeKind::Ellipse
                                                                                         : ShapeKind::Rectangle;
                    // The corners are a quarter of the shorter side, so 200 gives 50.
                    s.cornerWidth = s.cornerHeight = std::min(s.box.width, s.box.height) / 4;
                }
                out.push_back(s);
                return;
            }
            case ClassId::Line: {
                LineCommand l;
                l.color = c.pen.color;
                l.style = c.pen.style;
                l.thickness = pointsToCoord(std::clamp(c.weight, 0.0, 1000.0));
                l.doubleLine = c.lineStyle == LineStyle::lsDouble;
                // The line runs along one edge of the box, so its position decides whether it is
                // horizontal or vertical.
                switch (c.position) {
                    case LinePosition::lpTop: l = withEnds(l, box.left, box.top, box.right(), box.top); break;
                    case LinePosition::lpBottom: l = withEnds(l, box.left, box.bottom(), box.right(), box.bottom()); break;
                    case LinePosition::lpLeft: l = withEnds(l, box.left, box.top, box.left, box.bottom()); break;
                    case LinePosition::lpRight: l = withEnds(l, box.right(), box.top, box.right(), box.bottom()); break;
                }
                out.push_back(l);
                return;
            }
            case ClassId::Image:
            case ClassId::DBImage: {
                ImageCommand im;
                im.box = box;
                const std::string data = id == ClassId::Image ? c.pictureData : content_.pictureBytes(c);
                // A design-time picture in stored form carries its class name, which becomes the
                // format. A data image is passed on whole with the component's graphic type, and a
                // design-time picture in another form gets an empty format.
                if (const auto picture = core::splitStoredPicture(data); picture && id == ClassId::Image) {
                    im.format = picture->className;
                    im.bytes = std::string(picture->bytes);
                } else {
                    im.format = id == ClassId::DBImage ? c.graphicType : std::string();
                    im.bytes = data;
                }
                im.stretch = c.stretch;
                im.center = c.center;
                im.maintainAspectRatio = c.maintainAspectRatio;
                // Without bytes there is no command, so an empty picture leaves no trace on the
                // page.
                if (!im.bytes.empty()) out.push_back(std::move(im));
                return;
            }
            case ClassId::BarCode:
            case ClassId::DBBarCode: {
                BarcodeCommand b;
                b.box = box;
                b.value = content_.text(c);
                const auto& names = EnumNames::barCodeType;
                // A type outside the name table is passed on as its number in text, so -1 becomes
                // "-1" and the table is not read out of bounds.
                b.symbology = c.barCodeType >= 0 && static_cast<std::size_t>(c.barCodeType) < names.size()
                                  ? names[static_cast<std::size_t>(c.barCodeType)]
                                  : std::to_string(c.barCodeType);
                b.addOnCode = c.addOnCode;
                b.orientation = c.orientation;
                b.barColor = c.barColor;
                b.background = it.st.color;
                b.transparent = c.transparent;
                b.printHumanReadable = c.printHumanReadable;
                b.calcCheckDigit = c.calcCheckDigit;
                b.autoEncode = c.autoEncode;
                b.bearerBars = c.bearerBars;
                b.wideBarRatio = c.wideBarRatio;
                b.barWidth = std::max<Coord>(clampCoord(c.barWidth), 0);
                b.font = it.st.font;
                out.push_back(std::move(b));
                return;
            }
            // The check mark takes the colour of the component's font.
            case ClassId::DBCheckBox: out.push_back(CheckBoxCommand{box, content_.checked(c), it.st.font.color}); return;
            default: return;
        }
    }

    static LineCommand withEnds(LineCommand l, Coord x1, Coord y1, Coord x2, Coord y2) {
        l.x1 = x1;
        l.y1 = y1;
        l.x2 = x2;
        l.y2 = y2;
        return l;
    }

    const Band& band_;
    // The width serves components that take the parent's width; maxHeight_ bounds the stretching
    // of memos and regions and the dynamic height.
    Coord width_, maxHeight_;
    BandContent& content_;
    const TextMeasure& measure_;
    bool measuring_;
    std::vector<Item> items_;
};

}  // namespace

BandBlock layoutBand(const Band& band, Coord width, Coord maxHeight, BandContent& content, const TextMeasure& measure,
                     bool measuring) {
    return BandLayout(band, width, maxHeight, content, measure, measuring).run();
}

// Takes the commands by value, so a caller that passes a copy can place the same block again. They
// are added behind what out already holds, in their order.
void placeCommands(std::vector<DrawCommand> commands, Coord dx, Coord dy, Coord bottom, std::vector<DrawCommand>& out) {
    auto move = [&](Box& b) {
        b.left += dx;
        b.top += dy;
    };
    for (auto& command : commands) {
        std::visit(
            [&](auto& c) {
                using T = std::decay_t<decltype(c)>;
                // Lines hold two end points instead of a box, so both ends are moved.
                if constexpr (std::is_same_v<T, LineCommand>) {
                    c.x1 += dx;
                    c.x2 += dx;
                    c.y1 += dy;
                    c.y2 += dy;
                } else {
                    move(c.box);
                    if constexpr (std::is_same_v<T, TextCommand>) {
                        move(c.clip);
                        // The bottom is in the target's coordinates, so the cut comes after the
                        // move. A clip from 900 to 1100 with the bottom at 1000 keeps 100. It can
                        // shrink the clip left by the band's layout but not enlarge it.
                        c.clip.height = std::max<Coord>(0, std::min(c.clip.bottom(), bottom) - c.clip.top);
                    }
                }
            },
            command);
        out.push_back(std::move(command));
    }
}

}  // namespace qv::reports
