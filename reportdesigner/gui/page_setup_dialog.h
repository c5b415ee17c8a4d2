#pragma once
// "Setup Form": the report's paper, orientation, margins and detail columns. Lengths are
// typed in millimetres.

#include "reports/model/report_classes.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace qv::ui::forge {

class PageSetupDialog final : public QDialog {
public:
    PageSetupDialog(const reports::Report& report, QWidget* parent = nullptr);
    // The dialog's values onto the report.
    void apply(reports::Report& report) const;

    QComboBox *paper, *orientation;
    QDoubleSpinBox *paperWidth, *paperHeight, *marginLeft, *marginTop, *marginRight, *marginBottom, *columnWidth;
    QSpinBox* columns;
};

struct PaperSize {
    const char* name;
    reports::Coord width, height;
    int windowsSize;  // the printer's paper number
};
const std::vector<PaperSize>& paperSizes();

}  // namespace qv::ui::forge
