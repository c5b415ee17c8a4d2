/*
 * Turns mouse input and timer ticks into cell selection, edits, blinking and drags. Row drags
 * start on a fixed-column cell in mousePressEvent, follow the pointer in dragTo and finish in
 * endRowDrag; column drags run through startColDrag, dragColTo and endColDrag. Both use dragTimer_
 * for scrolling at the edges. A dragRow_ of 0 and a dragCol_ of -1 mean that no such drag is on,
 * since rows count from 1 and columns from 0.
 */
#include "controls/gridview/data_grid.h"

#include "controls/editcore/field_core.h"
#include "controls/widgets/qt_bridge.h"

#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace qv::ui {

// The form receives screen coordinates, so it need not know which widget the position came from.
void TQELDataGrid::postMouse(std::uint32_t message, const QPoint& viewportPos) {
    const QPoint screen = viewport()->mapToGlobal(viewportPos);
    postTo(formHandleFor(this), message, screen.x(), screen.y());
}

bool TQELDataGrid::timerRunning() const { return timer_->isActive(); }

// The timer runs while the grid is shown and stops in hideEvent, so a hidden grid neither blinks
// nor selects on hover.
void TQELDataGrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    timer_->start();
}

void TQELDataGrid::hideEvent(QHideEvent* e) {
    timer_->stop();
    blinkOn_ = true;   // shown again, blinking text starts shown
    QTableView::hideEvent(e);
}

// Only the cells whose text blinks are painted again: the shown data cells, with the fixed
// columns among them, and the headings.
void TQELDataGrid::repaintBlinking() {
    if (!controller_) return;
    GridController& g = *controller_;
    const int cols = static_cast<int>(g.columns.size());
    QHeaderView* h = horizontalHeader();
    for (int c = 0; c < cols; ++c) {
        if (isColumnHidden(c)) continue;
        const int x = columnViewportPosition(c);
        // Skips columns wholly outside the view: one at -80 with a width of 80 ends at 0 and is
        // not visible.
        if (x + columnWidth(c) <= 0 || x >= viewport()->width()) continue;
        if (!h->isHidden() && hasBlink(toQt(g.columns[static_cast<std::size_t>(c)].Header)))
            h->viewport()->update(QRect(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->viewport()->height()));
        for (int r = 1; r <= g.dataRows(); ++r)
            if (hasBlink(toQt(g.cell(r, c)))) viewport()->update(visualRect(model_.index(r - 1, c)));
    }
}

// Blinking goes on during an edit, but hover selection does not, since it would move the current
// cell away from under the editor.
void TQELDataGrid::gridTimer() {
    blinkOn_ = !blinkOn_;
    repaintBlinking();
    if (!Hovering || !controller_ || !controller_->active() || !isVisible() || editMode_) return;
    // The pointer is polled here, so hovering also works when cells scroll under a mouse that
    // stands still.
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(at)) return;
    const QModelIndex idx = indexAt(at);
    if (!idx.isValid()) return;
    GridController& g = *controller_;
    const int row = idx.row() + 1, col = idx.column();
    // Blank rows below the data, fixed columns and the cell that is already current are left
    // alone.
    if (row > g.dataRows() || col < g.FixedCols || (row == g.row() && col == g.col())) return;
    g.SelectCell(col, row);
}

// Gives a row counted from 1, or 0 when there is no data. Above the view it is row 1, below the
// last shown row the last data row. A blank row under the pointer gives its own number, which can
// exceed dataRows; endRowDrag rejects that.
int TQELDataGrid::dataRowAt(int y) const {
    const int rows = controller_ ? controller_->dataRows() : 0;
    if (rows <= 0) return 0;
    const int at = rowAt(y);
    if (at >= 0) return at + 1;
    return y < 0 ? 1 : rows;
}

void TQELDataGrid::dragTo(const QPoint& at) {
    dragY_ = at.y();
    if (EnhRowColMove) {
        const bool beyond = dragY_ < 0 || dragY_ >= viewport()->height();
        // The first step is taken at once, without waiting for the timer. A timer already running
        // is not started again, as that would reset its interval with every mouse move.
        if (beyond) dragTimer();
        if (beyond && !dragTimer_->isActive()) dragTimer_->start();
        else if (!beyond) dragTimer_->stop();
    }
    // Looked up after the scroll step, which may have put another row under the pointer.
    dropRow_ = dataRowAt(dragY_);
    viewport()->update();
}

// Gives the column to drop on, or -1 when all columns are fixed. With one fixed column out of
// five, the empty space right of the columns gives 4, and the fixed column gives the first movable
// one in view.
int TQELDataGrid::dropColAt(int x) const {
    const int fixed = controller_ ? controller_->FixedCols : 0;
    const int cols = model_.columnCount();
    if (cols <= fixed) return -1;
    int at = columnAt(std::clamp(x, 0, viewport()->width() - 1));
    if (at < 0) at = x < 0 ? fixed : cols - 1;
    // Over the fixed columns: the first column that can move.
    if (at < fixed) at = std::max(fixed, columnAt(std::max(0, columnViewportPosition(fixed))));
    return std::clamp(at, fixed, cols - 1);
}

// An open edit is written first, while its column still has its old index. The drop column starts
// equal to the dragged one, which endColDrag takes as no move.
void TQELDataGrid::startColDrag(int col, int x) {
    if (editMode_) HideInplaceEdit(true);
    dragCol_ = dropCol_ = col;
    dragX_ = x;
}

void TQELDataGrid::dragColTo(int x) {
    dragX_ = x;
    // The left edge for scrolling is where the movable columns begin, or 0 when that point is
    // scrolled out of view.
    const int leftEdge = std::max(0, columnViewportPosition(controller_ ? controller_->FixedCols : 0));
    const bool beyond = x < leftEdge || x >= viewport()->width();
    if (beyond) dragTimer();
    if (beyond && !dragTimer_->isActive()) dragTimer_->start();
    else if (!beyond) dragTimer_->stop();
    dropCol_ = dropColAt(dragX_);
    viewport()->update();
}

void TQELDataGrid::endColDrag(bool drop) {
    dragTimer_->stop();
    const int from = dragCol_, to = dropCol_;
    // The drag state is cleared before the controller is called, so repaints during the move show
    // no arrows.
    dragCol_ = dropCol_ = -1;
    viewport()->update();
    if (!drop || !controller_ || from < 0 || to < 0 || from == to) return;
    // The columns shown stay where edge scrolling left them.
    const int shownFrom = horizontalScrollBar()->value();
    controller_->ColumnMoved(from, to);
    // Laid out now rather than later, so that the scroll bar has its new range before its old
    // value is put back.
    executeDelayedItemsLayout();
    horizontalScrollBar()->setValue(shownFrom);
}

void TQELDataGrid::dragTimer() {
    if (dragCol_ >= 0 && EnhRowColMove && controller_) {
        // One column further: left of the fixed columns back, beyond the right edge on.
        QScrollBar* bar = horizontalScrollBar();
        const int leftEdge = std::max(0, columnViewportPosition(controller_->FixedCols));
        if (dragX_ < leftEdge) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (dragX_ >= viewport()->width()) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        dropCol_ = dropColAt(dragX_);
        viewport()->update();
        return;
    }
    if (!dragRow_ || !EnhRowColMove || !controller_) return;
    GridController& g = *controller_;
    // One row further through the list: the window moves when its edge row is current.
    const int col = std::max(g.col(), g.FixedCols);
    if (dragY_ < 0) {
        // The edge row is made current first; if the controller refuses that, the list does not
        // scroll.
        if (g.row() == 1 || g.SelectCell(col, 1)) g.DoLineUp();
    } else if (dragY_ >= viewport()->height()) {
        if (g.row() == g.dataRows() || g.SelectCell(col, g.dataRows())) g.DoLineDown();
    }
    dropRow_ = dataRowAt(dragY_);
    viewport()->update();
}

void TQELDataGrid::endRowDrag(bool drop) {
    dragTimer_->stop();
    const int to = dropRow_;
    // The dragged row is known by its record number, because edge scrolling changes which display
    // row shows it.
    const std::int32_t from = dragElem_;
    dragRow_ = dropRow_ = 0;
    viewport()->update();
    if (!drop || !controller_ || to < 1 || to > controller_->dataRows()) return;
    const std::int32_t toElem = controller_->recNum(to);
    // Dropped on itself: a plain click on a fixed cell ends here.
    if (toElem == from) return;
    if (controller_->listMode()) {
        controller_->ElementMoved(from, toElem);
        return;
    }
    // File mode: the row, wherever edge scrolling left it, moves on the display.
    for (int r = 1; r <= controller_->dataRows(); ++r)
        if (controller_->recNum(r) == from) {
            // If the record has scrolled out of the shown rows, the loop finds nothing and no row
            // moves.
            controller_->MoveDisplayRow(r, to);
            break;
        }
}

void TQELDataGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) postMouse(msg::LeftUp, e->position().toPoint());
    else if (e->button() == Qt::RightButton) postMouse(msg::RightUp, e->position().toPoint());
    if (e->button() == Qt::LeftButton) {
        if (pressedRow_) {
            pressedRow_ = 0;
            pressedCol_ = -1;
            viewport()->update();
        }
        if (dragRow_) {
            endRowDrag(true);
            e->accept();
            return;
        }
    }
    QTableView::mouseReleaseEvent(e);
}

void TQELDataGrid::mouseMoveEvent(QMouseEvent* e) {
    postMouse(msg::MouseMove, e->position().toPoint());
    if (dragRow_ && (e->buttons() & Qt::LeftButton)) {
        dragTo(e->position().toPoint());
        e->accept();
        return;
    }
    QTableView::mouseMoveEvent(e);
}

void TQELDataGrid::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) postMouse(msg::LeftDown, at);
    else if (e->button() == Qt::RightButton) postMouse(msg::RightDown, at);
    const QModelIndex idx = indexAt(at);
    if (!controller_ || !idx.isValid()) {
        QTableView::mousePressEvent(e);
        return;
    }
    GridController& g = *controller_;
    // Written before SelectCell, since the text goes to whichever cell is current at that moment.
    if (editMode_) HideInplaceEdit(true);
    const int row = idx.row() + 1, col = idx.column();
    if (e->button() == Qt::LeftButton && col < g.FixedCols && row <= g.dataRows()) {
        // A fixed-column cell: a button when FixedAsButtons, the handle of its row with goRowMoving.
        if (FixedAsButtons) {
            pressedRow_ = row;
            pressedCol_ = col;
            viewport()->update();
        }
        if (g.goRowMoving) {
            // The press ends here without selecting the cell, so with goRowMoving a click on a
            // fixed column leaves the current cell where it was.
            dragRow_ = dropRow_ = row;
            dragElem_ = g.recNum(row);
            dragY_ = at.y();
            e->accept();
            return;
        }
    }
    // Taken before SelectCell changes the answer. A check box toggles when its cell was already
    // current, so the first click just selects it.
    const bool wasCurrent = row == g.row() && col == g.col();
    // Every cell move asks the controller, which may refuse (a failed check, a refused save).
    if (!wasCurrent && !g.SelectCell(col, row)) {
        e->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton && g.goEditing) {
        if (wasCurrent && g.HasCheckBox(col, row)) {
            // The click is reported after a successful toggle, with the state read back from the
            // cell.
            if (g.ToggleCheck(col, row, true)) g.ChkBoxClick(g.cell(row, col) == g.CheckTrue);
        } else if (g.MouseActions.DirectEdit) {
            // Not within 3 pixels of the cell's left or right edge (that is where columns are sized).
            const QRect r = visualRect(idx);
            // In a cell from x 100 to 179 the editor opens for 104 to 175.
            if (at.x() > r.left() + 3 && at.x() < r.right() - 3) {
                ShowInplaceEdit();
                // Puts the caret at the clicked character in place of the selection
                // ShowInplaceEdit made.
                if (g.MouseActions.CaretPositioning && editMode_ && currentEditor() == text_)
                    text_->setCursorPosition(text_->cursorPositionAt(text_->mapFrom(viewport(), at)));
            }
        }
    }
    viewport()->update();
    e->accept();
}

void TQELDataGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (!controller_ || !idx.isValid()) return;
    GridController& g = *controller_;
    if (g.goEditing) {
        ShowInplaceEdit();
    } else if (g.hasSelectRow) {
        // A row-select grid treats a double click like the Return key.
        g.keyPress('\r');
    }
    e->accept();
}

}  // namespace qv::ui
