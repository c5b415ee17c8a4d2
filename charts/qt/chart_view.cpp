/*
 * Connects a chart object to a Qt widget. The chart draws into an off-screen surface, paint events
 * copy that picture to the window, and mouse events go to the chart in widget coordinates. The
 * chart asks for a repaint through OnInvalidate, which only schedules a paint event.
 */
#include "charts/qt/chart_view.h"

#include "charts/model/chart_factory.h"
#include "charts/qt/qt_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace qv::ui::charts {

ChartView* ChartView::create(std::string_view className, QWidget* parent) {
    auto chart = createChart(className, chartBackend());
    return chart ? new ChartView(std::move(chart), parent) : nullptr;
}

ChartView::ChartView(std::unique_ptr<TSCMain> chart, QWidget* parent) : QWidget(parent), chart_(std::move(chart)) {
    screen_ = chartBackend().createSurface(chart_->Width(), chart_->Height(), false);
    chart_->setControlSurface(screen_.get());
    chart_->OnInvalidate = [this] { update(); };
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(chart_->Width(), chart_->Height());
}

ChartView::~ChartView() {
    // The chart is detached first because screen_, declared after chart_, is destroyed before it,
    // and the chart would be left holding a dead surface.
    chart_->OnInvalidate = nullptr;
    chart_->setControlSurface(nullptr);
}

void ChartView::paintEvent(QPaintEvent*) {
    // The picture between paints carries the focus marks drawn on it; a paint renders anew
    // only when the chart asks for it.
    if (chart_->status() != TCStatus::csNone || screen_->width() != width() || screen_->height() != height()) chart_->Paint(*screen_);
    QPainter p(this);
    p.drawImage(0, 0, static_cast<QtSurface&>(*screen_).image());
}

void ChartView::resizeEvent(QResizeEvent*) {
    const auto invalidate = chart_->OnInvalidate;
    // The callback is muted while the bounds change, then put back; the single update() below
    // covers the whole resize.
    chart_->OnInvalidate = nullptr;
    chart_->setBounds(width(), height());
    chart_->OnInvalidate = invalidate;
    update();
}

void ChartView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const std::string before = chart_->Hint;
    chart_->MouseMove(p.x(), p.y());
    if (chart_->ShowHint && chart_->Hint != before)
        QToolTip::showText(e->globalPosition().toPoint(), QString::fromStdString(chart_->Hint).replace('\r', '\n'), this);
}

void ChartView::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    chart_->MouseDown(e->button() == Qt::LeftButton, p.x(), p.y());
}

void ChartView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // The modifiers are packed as bits, Shift 1, Alt 2 and Ctrl 4, so Shift with Ctrl gives 5.
    TShiftState shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::AltModifier) shift |= 2;
    if (e->modifiers() & Qt::ControlModifier) shift |= 4;
    chart_->MouseUp(shift, p.x(), p.y());
}

void ChartView::leaveEvent(QEvent*) { chart_->MouseLeave(); }

}  // namespace qv::ui::charts
