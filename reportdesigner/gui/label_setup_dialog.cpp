/*
 * Collects the measures of a label sheet and turns them into page margins, columns and detail band
 * size. The dialog only gathers values: stock() returns them as a LabelStock, and
 * applyLabelStock() writes such a stock to a report, so nothing changes until a caller passes one
 * to the other. Lengths are thousandths of a millimetre in the stock and millimetres in the boxes.
 */
#include "reportdesigner/gui/label_setup_dialog.h"

#include "reportdesigner/gui/length_box.h"

#include "reportdesigner/logic/report_edits.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui::forge {

void applyLabelStock(reports::Report& report, const LabelStock& s) {
    auto& p = report.printerSetup;
    p.marginTop = s.top;
    p.marginLeft = s.left;
    // The right margin is what the labels and the gaps between them leave over. On paper 215900
    // wide the default stock gives 215900 - 4763 - 3 * 66675 - 2 * 3175 = 4762. A stock wider than
    // the paper gives 0 instead of a negative margin.
    p.marginRight = std::max<reports::Coord>(0, p.paperWidth - s.left - s.columns * s.labelWidth - (s.columns - 1) * s.across);
    p.marginBottom = std::max<reports::Coord>(0, p.paperHeight - s.top - s.rows * s.labelHeight - (s.rows - 1) * s.down);
    report.columns = s.columns;
    // The column width is the step from one label to the next, so it includes the gap: 66675 +
    // 3175 = 69850.
    report.columnWidth = s.labelWidth + s.across;
    // Explicit positions from an earlier layout would not fit the new column width.
    report.columnPositions.clear();
    for (Band* b : bandsInOrder(report))
        if (b->classId() == ClassId::DetailBand) {
            // The gap between rows becomes part of the band's height, which spaces the labels down
            // the sheet.
            b->height = s.labelHeight + s.down;
            b->columns = s.columns;
            b->columnTraversal = reports::ColumnTraversal::ctLeftToRight;
        }
}


LabelSetupDialog::LabelSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("setupLabelDialog");
    setWindowTitle("Setup Label");
    // A default stock supplies the starting values, so the defaults are kept in LabelStock alone.
    const LabelStock d;
    rows = new QSpinBox;
    rows->setObjectName("labelRows");
    rows->setRange(1, 100);
    rows->setValue(d.rows);
    columns = new QSpinBox;
    columns->setObjectName("labelColumns");
    columns->setRange(1, 20);
    columns->setValue(d.columns);
    labelWidth = millimetreBox("labelWidth", d.labelWidth);
    labelHeight = millimetreBox("labelHeight", d.labelHeight);
    across = millimetreBox("gapAcross", d.across);
    down = millimetreBox("gapDown", d.down);
    top = millimetreBox("sheetTop", d.top);
    left = millimetreBox("sheetLeft", d.left);
    auto* form = new QFormLayout;
    form->addRow("Rows of labels:", rows);
    form->addRow("Columns of labels:", columns);
    form->addRow("Label width:", labelWidth);
    form->addRow("Label height:", labelHeight);
    form->addRow("Gap between columns:", across);
    form->addRow("Gap between rows:", down);
    form->addRow("Top margin:", top);
    form->addRow("Left margin:", left);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

LabelStock LabelSetupDialog::stock() const {
    LabelStock s;
    s.rows = rows->value();
    s.columns = columns->value();
    s.labelWidth = coordOf(labelWidth);
    s.labelHeight = coordOf(labelHeight);
    s.across = coordOf(across);
    s.down = coordOf(down);
    s.top = coordOf(top);
    s.left = coordOf(left);
    return s;
}

}  // namespace qv::ui::forge
