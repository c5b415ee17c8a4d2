#include "controls/gridview/data_grid.h"

#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

namespace qv::ui {

int TQELDataGrid::CalcMaxRows() const {
    // Before the first show the viewport has no size yet: the design height less the header.
    int h = viewport()->height();
    if (!isVisible() || h <= 0) h = height() - 2 * frameWidth() - horizontalHeader()->sizeHint().height();
    return std::clamp(h / std::max(1, DefaultRowHeight), 0, 99);
}

void TQELDataGrid::showHint(const QString& text) {
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::Window, gridColor(HintColor));
    pal.setColor(QPalette::WindowText, Qt::black);
    hint_->setPalette(pal);
    hint_->setText(text);
    hint_->adjustSize();
    hint_->move(QCursor::pos() + QPoint(10, 0));
    hint_->show();
}

void TQELDataGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    const int w = 16;
    bar_->setGeometry(width() - w - frameWidth(), frameWidth() + horizontalHeader()->height(), w,
                      height() - 2 * frameWidth() - horizontalHeader()->height());
    placeMargins();
}

// The header row above the cells and the grid's own bar right of them: the item view's own
// layout knows only the header.
void TQELDataGrid::placeMargins() {
    QHeaderView* h = horizontalHeader();
    const int top = h->isHidden() ? 0 : h->sizeHint().height();
    setViewportMargins(0, top, bar_->isVisible() ? 16 : 0, 0);
    const QRect vg = viewport()->geometry();
    h->setGeometry(vg.left(), vg.top() - top, vg.width(), top);
}

void TQELDataGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeMargins();
}

}  // namespace qv::ui
