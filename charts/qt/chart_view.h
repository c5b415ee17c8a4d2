#pragma once
// The widget a form shows a chart in: it paints the chart's picture, hands the mouse to the
// chart and shows the chart's hint text.

#include "charts/model/chart_base.h"

#include <QWidget>
#include <memory>

namespace qv::ui::charts {

class ChartView final : public QWidget {
public:
    // Takes the chart; nullptr for a class name that is no chart.
    static ChartView* create(std::string_view className, QWidget* parent = nullptr);
    ChartView(std::unique_ptr<TSCMain> chart, QWidget* parent = nullptr);
    ~ChartView() override;
    TSCMain& chart() { return *chart_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::unique_ptr<TSCMain> chart_;
    std::unique_ptr<Surface> screen_;
};

}  // namespace qv::ui::charts
