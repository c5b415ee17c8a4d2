#pragma once
// "Setup Label": lays the report out for sheets of labels. The stock is given by its rows
// and columns of labels, a label's size and the gaps between them, and the sheet's top and
// left margin; the detail band becomes one label and prints across the columns.

#include "reports/model/report_classes.h"

#include <QDialog>

class QDoubleSpinBox;
class QSpinBox;

namespace qv::ui::forge {

struct LabelStock {
    int rows = 10, columns = 3;
    reports::Coord labelWidth = 66675, labelHeight = 25400, across = 3175, down = 0, top = 12700, left = 4763;
};

// The stock onto the report: paper margins, columns, column width and the detail's height.
void applyLabelStock(reports::Report& report, const LabelStock& stock);

class LabelSetupDialog final : public QDialog {
public:
    explicit LabelSetupDialog(QWidget* parent = nullptr);
    LabelStock stock() const;

    QSpinBox *rows, *columns;
    QDoubleSpinBox *labelWidth, *labelHeight, *across, *down, *top, *left;
};

}  // namespace qv::ui::forge
