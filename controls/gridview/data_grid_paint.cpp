/*
 * Draws the cells, the headings and the drop arrows. GridDelegate paints each cell, GridHeader its
 * sections, and paintEvent lays the arrows of a running drag over the finished cells. Blinking
 * text is split into runs by blinkRuns; in the off phase, given by the grid's blinkOn_, those runs
 * are clipped away so the rest of the text does not shift. GridHeader also passes its mouse events
 * to the grid's column drag.
 */
#include "controls/gridview/data_grid.h"

#include "controls/widgets/qt_bridge.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionHeader>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::ui {

namespace {

// Accepts leading spaces, one sign, then digits mixed with points, commas and spaces, with at
// least one digit. "-1,234.50" passes; "12-", "-" and an empty text do not. It is a test for
// alignment and does not check where the separators stand.
bool isNumber(const std::string& s) {
    std::size_t i = 0, digits = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') ++digits;
        else if (s[i] != '.' && s[i] != ',' && s[i] != ' ') return false;
    }
    return digits > 0;
}

// A stretch of text without its tags, and whether it blinks.
struct TextRun {
    QString text;
    bool blink;
};

// Splits "a<BLINK>b</BLINK>c" into a, b and c, with b blinking. A missing end tag lets the rest of
// the text blink, and empty runs are left out.
std::vector<TextRun> blinkRuns(const QString& text) {
    static const QString open = QStringLiteral("<BLINK>"), close = QStringLiteral("</BLINK>");
    std::vector<TextRun> runs;
    qsizetype at = 0;
    bool blink = false;
    while (at < text.size()) {
        // Looks just for the tag that can come next, so an end tag outside a blinking run, or a
        // second start tag inside one, stays in the text.
        const QString& tag = blink ? close : open;
        const qsizetype next = text.indexOf(tag, at, Qt::CaseInsensitive);
        const qsizetype end = next < 0 ? text.size() : next;
        if (end > at) runs.push_back({text.mid(at, end - at), blink});
        if (next < 0) break;
        at = next + tag.size();
        blink = !blink;
    }
    return runs;
}

}  // namespace

// A quick test on the start of the tag. Text like "<BLIP>" passes it too, but blinkRuns then
// returns it whole as one steady run.
bool hasBlink(const QString& text) { return text.contains(QStringLiteral("<BLI"), Qt::CaseInsensitive); }

QString blinkFree(const QString& text) {
    if (!hasBlink(text)) return text;
    QString out;
    for (const TextRun& run : blinkRuns(text)) out += run.text;
    return out;
}

// Returns the area the blinking runs cover when the text is drawn in r with these flags and this
// font. All three must match the real drawing, or the clip would miss the characters. With
// characters 8 wide and r starting at 10, the b of "a<BLINK>b</BLINK>c" covers 18 to 26.
QRegion blinkHidden(const QRect& r, int flags, const QFont& font, const QString& text) {
    QRegion hidden;
    if (!hasBlink(text)) return hidden;
    const std::vector<TextRun> runs = blinkRuns(text);
    const QFontMetricsF fm(font);
    QString shown;
    for (const TextRun& run : runs) shown += run.text;
    // Where the whole text starts as its alignment places it; each blinking run covers the
    // stretch its characters take in it.
    const qreal width = fm.horizontalAdvance(shown);
    qreal x = r.left();
    // The + 1 is needed because QRect::right() is the last pixel inside, not the one after it.
    if (flags & Qt::AlignRight) x = r.right() + 1 - width;
    else if (flags & Qt::AlignHCenter) x = r.left() + (r.width() - width) / 2;
    QString before;
    for (const TextRun& run : runs) {
        // Measures the whole text before and after each run instead of adding up run widths, so
        // that spacing between neighbouring characters counts as it does in the drawing.
        const qreal from = x + fm.horizontalAdvance(before);
        before += run.text;
        const qreal to = x + fm.horizontalAdvance(before);
        if (run.blink && to > from) {
            const int left = qRound(from), right = qRound(to);
            // Even a run narrower than a pixel hides at least one.
            hidden += QRect(left, r.top(), std::max(1, right - left), r.height());
        }
    }
    return hidden;
}

void drawCellText(QPainter* p, const QRect& r, int flags, const QString& text, bool blinkOn) {
    if (!hasBlink(text)) {
        p->drawText(r, flags, text);
        return;
    }
    // The text is drawn whole, as a cell without the tags would be; off, the blinking runs
    // are clipped away, so the rest keeps its place.
    p->save();
    // Intersected with the clip already set, so that drawing stays inside the area being
    // repainted; save and restore keep the change from reaching the next cell.
    if (!blinkOn) p->setClipRegion(QRegion(r) - blinkHidden(r, flags, p->font(), text), Qt::IntersectClip);
    p->drawText(r, flags, blinkFree(text));
    p->restore();
}

// With the top bit set, the low byte picks a system colour, and unlisted ones give white.
// Otherwise red is in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128,
// blue 255.
QColor gridColor(TColor c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (u & 0xFF) {
            case 0x05: return Qt::white;                          // window
            case 0x08: return Qt::black;                          // window text
            case 0x0D: return pal.color(QPalette::Highlight);
            case 0x0E: return pal.color(QPalette::HighlightedText);
            case 0x0F: return QColor(0xF0, 0xF0, 0xF0);           // button face
            case 0x10: return QColor(0xA0, 0xA0, 0xA0);
            default: return Qt::white;
        }
    }
    return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    GridController* g = grid_.controller();
    if (!g || !index.isValid() || index.column() >= static_cast<int>(g->columns.size())) return;
    const GridColumn& col = g->columns[static_cast<std::size_t>(index.column())];
    // The controller counts rows from 1, the model from 0.
    const int row = index.row() + 1;
    const QRect r = option.rect;
    const bool fixed = col.Fixed || index.column() < g->FixedCols;
    const bool currentRow = row == g->row();
    // With editing on, the current cell alone is marked; without it, the whole current row is.
    // Fixed cells are left out in both cases.
    const bool selected = !fixed && currentRow && (!g->goEditing || index.column() == g->col());
    QColor brush = fixed ? gridColor(clr::BtnFace) : gridColor(col.Color);
    QColor pen = gridColor(col.Font.color);
    if (selected) {
        // kColorNone leaves the column's own colour in place.
        if (grid_.SelectionColor != kColorNone) brush = gridColor(grid_.SelectionColor);
        if (grid_.SelectionTextColor != kColorNone) pen = gridColor(grid_.SelectionTextColor);
    }
    p->save();
    p->fillRect(r, brush);
    std::string text = g->cell(row, index.column());
    // A password column is never drawn in clear, and no other column is masked.
    if ((col.Password || col.Editor == GridEditor::edPassword) && !fixed) text.assign(text.size(), grid_.PasswordChar);
    if (col.Editor == GridEditor::edCheckBox && !fixed) {
        const int s = 15;
        int x = r.left() + (r.width() - s) / 2;
        // Left and right alignment keep the box at least one pixel inside the cell's left edge;
        // any other setting centres it.
        if (col.Alignment == GridAlignment::taLeftJustify) x = r.left() + 1;
        else if (col.Alignment == GridAlignment::taRightJustify) x = std::max(r.left() + 1, r.right() - s);
        const int y = grid_.VAlignment == 1 ? r.top() + 1 : grid_.VAlignment == 2 ? r.bottom() - s : r.top() + (r.height() - s) / 2;
        const QRect box(x, y, s, s);
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(Qt::white);
        // Made one smaller because a one-pixel outline is drawn one pixel past the rectangle's
        // width and height.
        p->drawRect(box.adjusted(0, 0, -1, -1));
        // Any text other than CheckTrue, an empty one included, shows an empty box.
        if (text == g->CheckTrue) {
            p->setPen(QPen(Qt::black, 2));
            p->drawLine(box.left() + 3, box.center().y(), box.center().x() - 1, box.bottom() - 4);
            p->drawLine(box.center().x() - 1, box.bottom() - 4, box.right() - 3, box.top() + 3);
        }
    } else if (!text.empty()) {
        Qt::Alignment h = col.Alignment == GridAlignment::taRightJustify ? Qt::AlignRight
                          : col.Alignment == GridAlignment::taCenter    ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft;
        // Replaces the column's alignment, centred columns included: numbers go right and all
        // other text left.
        if (grid_.AutoNumAlign) h = isNumber(text) ? Qt::AlignRight : Qt::AlignLeft;
        const Qt::Alignment v = grid_.VAlignment == 1 ? Qt::AlignTop : grid_.VAlignment == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
        p->setPen(pen);
        p->setFont(option.font);
        drawCellText(p, r.adjusted(2, 2, -2, 0), static_cast<int>(h | v) | Qt::TextSingleLine, toQt(text), grid_.blinkOn_);
    }
    if (col.Borders != 0) {
        p->setPen(QPen(gridColor(col.BorderPen.Color), col.BorderPen.Width));
        // A pen is centred on its line, so the lines move in by half its width to stay within the
        // cell. A width of 4 moves them by 2, a width of 1 by 0.
        const int half = col.BorderPen.Width / 2;
        const QRect b = r.adjusted(half, half, -half, -half);
        if (col.Borders & cell_border::cbTop) p->drawLine(b.topLeft(), b.topRight());
        if (col.Borders & cell_border::cbLeft) p->drawLine(b.topLeft(), b.bottomLeft());
        if (col.Borders & cell_border::cbRight) p->drawLine(b.right() - 1, b.top(), b.right() - 1, b.bottom());
        if (col.Borders & cell_border::cbBottom) p->drawLine(b.left(), b.bottom() - 1, b.right(), b.bottom() - 1);
    }
    if (fixed && row == grid_.pressedRow_ && index.column() == grid_.pressedCol_) drawPressedEdges(p, r);
    if (grid_.SelectionRectangle && selected) {
        // 2-pixel black lines along the outer edges of the selection.
        p->setPen(QPen(Qt::black, 2));
        // In row selection the side lines belong to the first movable and the last column, so that
        // the cells together form one frame. With editing on, the single selected cell draws all
        // four sides.
        const bool leftmost = g->goEditing || index.column() == std::max(0, g->FixedCols);
        const bool rightmost = g->goEditing || index.column() == static_cast<int>(g->columns.size()) - 1;
        p->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        if (leftmost) p->drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
        if (rightmost) p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    p->restore();
}

void drawPressedEdges(QPainter* p, const QRect& r) {
    // Filled strips, not lines: exact pixels whatever the painter's antialiasing.
    const QColor dark = gridColor(clr::BtnShadow);
    p->fillRect(QRect(r.left(), r.top(), r.width(), 2), dark);
    p->fillRect(QRect(r.left(), r.top(), 2, r.height()), dark);
    // The light strips start two pixels in, so they do not paint over the ends of the dark ones.
    p->fillRect(QRect(r.left() + 2, r.bottom(), r.width() - 2, 1), Qt::white);
    p->fillRect(QRect(r.right(), r.top() + 2, 1, r.height() - 2), Qt::white);
}

GridHeader::GridHeader(TQELDataGrid& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {
    setSectionsClickable(true);
    setHighlightSections(true);
}

void GridHeader::paintEvent(QPaintEvent* e) {
    QHeaderView::paintEvent(e);
    if (pressed_ < 0 || !grid_.FixedAsButtons || isSectionHidden(pressed_)) return;
    QPainter p(viewport());
    // Drawn after the base class, since the section's own background would cover the edges.
    drawPressedEdges(&p, QRect(sectionViewportPosition(pressed_), 0, sectionSize(pressed_), viewport()->height()));
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (!hasBlink(text)) {
        QHeaderView::paintSection(p, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    // Set after the initStyleOption calls, which would put the whole header's rectangle and the
    // tagged text back.
    opt.rect = rect;
    opt.text = blinkFree(text);
    if (grid_.blinkOn_) {
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        return;
    }
    // The bare section, then its label with the blinking runs clipped away (the section's own
    // drawing sets a clip of its own, the label's does not).
    QStyleOptionHeader bare = opt;
    bare.text.clear();
    style()->drawControl(QStyle::CE_Header, &bare, p, this);
    QStyleOptionHeader label = opt;
    // The blinking runs are measured in the label's rectangle, where the style places the text,
    // not in the whole section.
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
    p->save();
    p->setClipRegion(QRegion(rect) - blinkHidden(label.rect, static_cast<int>(opt.textAlignment), font(), text),
                     Qt::IntersectClip);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, p, this);
    p->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton && grid_.FixedAsButtons) {
        // A press beside the sections gives -1, which means that none is pressed.
        pressed_ = logicalIndexAt(at);
        viewport()->update();
    }
    // With EnhRowColMove the grid drags the column itself, with its arrows and edge scrolling.
    const int col = logicalIndexAt(at);
    // Fixed columns cannot be dragged. When the grid takes the drag, the base class does not see
    // the press, so its own section moving does not start as well.
    if (e->button() == Qt::LeftButton && grid_.EnhRowColMove && sectionsMovable() && grid_.controller_ && col >= 0 &&
        col >= grid_.controller_->FixedCols) {
        grid_.startColDrag(col, at.x());
        e->accept();
        return;
    }
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseMoveEvent(QMouseEvent* e) {
    if (grid_.dragCol_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        // The x needs no conversion, because placeMargins gives the header the same left edge and
        // width as the cells.
        grid_.dragColTo(e->position().toPoint().x());
        e->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressed_ >= 0) {
        pressed_ = -1;
        viewport()->update();
    }
    if (e->button() == Qt::LeftButton && grid_.dragCol_ >= 0) {
        // Updates the drop column from the release point first, as the pointer may have moved
        // since the last move event.
        grid_.dragColTo(e->position().toPoint().x());
        grid_.endColDrag(true);
        e->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
}

void TQELDataGrid::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    if (dragCol_ >= 0 && EnhRowColMove && dropCol_ >= 0 && dropCol_ != dragCol_) {
        // Arrows at the top and the bottom of the line the column would drop on: right of the
        // drop column when it moves right.
        const bool right = dropCol_ > dragCol_;
        // For a drop column at 200 with a width of 80, the arrows stand at 279 when moving right
        // and at 200 when moving left.
        int x = columnViewportPosition(dropCol_) + (right ? columnWidth(dropCol_) - 1 : 0);
        // Keeps the arrows, four pixels to each side of x, fully in view when the line itself is
        // scrolled out.
        x = std::clamp(x, 4, viewport()->width() - 5);
        QPainter p(viewport());
        p.setPen(Qt::NoPen);
        p.setBrush(gridColor(ArrowColor));
        const int h = viewport()->height();
        const QPoint top[] = {{x - 4, 0}, {x, 6}, {x + 4, 0}};
        const QPoint bottom[] = {{x - 4, h - 1}, {x, h - 7}, {x + 4, h - 1}};
        p.drawPolygon(top, 3);
        p.drawPolygon(bottom, 3);
    }
    if (!dragRow_ || !EnhRowColMove || !dropRow_ || !controller_) return;
    // Over the dragged row itself a drop would change nothing, so no arrows are shown.
    if (controller_->recNum(dropRow_) == dragElem_) return;
    // Arrows at both ends of the line the row would drop on: under the row when it moves down.
    const bool down = controller_->recNum(dropRow_) > dragElem_;
    // dropRow_ counts from 1, so drop row 3 is view row 2.
    int y = rowViewportPosition(dropRow_ - 1) + (down ? rowHeight(dropRow_ - 1) - 1 : 0);
    y = std::clamp(y, 4, viewport()->height() - 5);
    QPainter p(viewport());
    p.setPen(Qt::NoPen);
    p.setBrush(gridColor(ArrowColor));
    const int w = viewport()->width();
    const QPoint left[] = {{0, y - 4}, {6, y}, {0, y + 4}};
    const QPoint right[] = {{w - 1, y - 4}, {w - 7, y}, {w - 1, y + 4}};
    p.drawPolygon(left, 3);
    p.drawPolygon(right, 3);
}

}  // namespace qv::ui
