/*
 * Shows a report's printer setup and detail columns in a form and writes the edited values back.
 * The constructor only reads the report it is given. Accepting the dialog changes no report by
 * itself; the values reach one through apply. Both sides use the paper table, whose order is also
 * the order of the paper box, so an index in one is an index in the other.
 */
#include "reportdesigner/gui/page_setup_dialog.h"

#include "reportdesigner/gui/length_box.h"

#include "platform/codepage/codepage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui::forge {

// Lengths are thousandths of a millimetre: 215900 is 215.9 mm. A width of 0 marks the entry that
// has no size of its own.
const std::vector<PaperSize>& paperSizes() {
    static const std::vector<PaperSize> sizes = {
        {"Letter", 215900, 279401, 1}, {"Legal", 215900, 355600, 5}, {"A4", 210000, 297000, 9},
        {"A5", 148000, 210000, 11},    {"Executive", 184150, 266700, 7}, {"Custom", 0, 0, 256},
    };
    return sizes;
}


PageSetupDialog::PageSetupDialog(const reports::Report& report, QWidget* parent) : QDialog(parent) {
    setObjectName("setupFormDialog");
    setWindowTitle("Setup Form");
    const auto& p = report.printerSetup;
    auto* form = new QFormLayout;
    paper = new QComboBox;
    paper->setObjectName("paper");
    for (const auto& s : paperSizes()) paper->addItem(s.name);
    paper->setCurrentText(QString::fromStdString(platform::cp1252ToUtf8(p.paperName)));
    // A name that is not in the list leaves the box on its first entry, so the text is compared
    // again and an unknown paper is shown as Custom.
    if (paper->currentText() != QString::fromStdString(platform::cp1252ToUtf8(p.paperName))) paper->setCurrentText("Custom");
    orientation = new QComboBox;
    orientation->setObjectName("orientation");
    orientation->addItems({"Portrait", "Landscape"});
    orientation->setCurrentIndex(p.orientation == reports::Orientation::poLandscape ? 1 : 0);
    paperWidth = millimetreBox("paperWidth", p.paperWidth);
    paperHeight = millimetreBox("paperHeight", p.paperHeight);
    marginLeft = millimetreBox("marginLeft", p.marginLeft);
    marginTop = millimetreBox("marginTop", p.marginTop);
    marginRight = millimetreBox("marginRight", p.marginRight);
    marginBottom = millimetreBox("marginBottom", p.marginBottom);
    columns = new QSpinBox;
    columns->setObjectName("columns");
    columns->setRange(1, 50);
    // A report with no columns set shows 1, and the range holds larger counts to 50.
    columns->setValue(std::max(1, report.columns));
    columnWidth = millimetreBox("columnWidth", report.columnWidth);
    form->addRow("Paper:", paper);
    form->addRow("Width:", paperWidth);
    form->addRow("Height:", paperHeight);
    form->addRow("Orientation:", orientation);
    form->addRow("Left margin:", marginLeft);
    form->addRow("Top margin:", marginTop);
    form->addRow("Right margin:", marginRight);
    form->addRow("Bottom margin:", marginBottom);
    form->addRow("Columns:", columns);
    form->addRow("Column width:", columnWidth);
    // Connected after the first selection, so opening the dialog keeps the report's own width and
    // height instead of the table's. Later, choosing A4 puts 210.0 and 297.0 into the boxes, while
    // Custom leaves them as they are.
    QObject::connect(paper, &QComboBox::currentIndexChanged, this, [this](int i) {
        const auto& s = paperSizes()[static_cast<std::size_t>(i)];
        if (s.width == 0) return;
        paperWidth->setValue(s.width / 1000.0);
        paperHeight->setValue(s.height / 1000.0);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void PageSetupDialog::apply(reports::Report& report) const {
    auto& p = report.printerSetup;
    // With nothing selected the index is -1, which is raised to 0, the first entry, before it
    // becomes unsigned.
    const auto& size = paperSizes()[static_cast<std::size_t>(std::max(0, paper->currentIndex()))];
    p.paperName = size.name;
    p.paperSize = size.windowsSize;
    // The size is taken from the boxes, not from the table, so a Custom paper keeps what was
    // typed.
    p.paperWidth = coordOf(paperWidth);
    p.paperHeight = coordOf(paperHeight);
    p.orientation = orientation->currentIndex() == 1 ? reports::Orientation::poLandscape : reports::Orientation::poPortrait;
    p.marginLeft = coordOf(marginLeft);
    p.marginTop = coordOf(marginTop);
    p.marginRight = coordOf(marginRight);
    p.marginBottom = coordOf(marginBottom);
    report.columns = columns->value();
    report.columnWidth = coordOf(columnWidth);
}

}  // namespace qv::ui::forge
