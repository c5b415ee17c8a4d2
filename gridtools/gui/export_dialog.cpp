/*
 * Lets the user choose a format and a file name and writes the table given to the constructor. The
 * combo box and the file name field hold the state; format() and fileName() read them afresh. A
 * change of format passes through formatChanged, which adapts the file name, and OK runs exportNow
 * on whatever the two then hold.
 */
#include "gridtools/gui/export_dialog.h"

#include "gridtools/gui/error_box.h"
#include "gridtools/gui/grid_texts.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui::grid {

ExportDialog::ExportDialog(ExportTable table, const QString& proposedFile, QWidget* parent)
    : QDialog(parent), table_(std::move(table)) {
    setObjectName("SMEWizardDlg1");
    setWindowTitle("Export");
    format_ = new QComboBox(this);
    format_->setObjectName("cbFormat");
    // The format is stored as the entry's data, so setFormat and format() do not depend on the
    // order of exportFormats().
    for (const auto& f : exportFormats()) format_->addItem(QString::fromUtf8(f.caption), static_cast<int>(f.format));
    file_ = new QLineEdit(proposedFile, this);
    file_->setObjectName("edExportFile");
    auto* browseButton = new QPushButton("...", this);
    browseButton->setObjectName("btnBrowse");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    fileRow->addWidget(browseButton);
    auto* form = new QFormLayout;
    form->addRow("Format:", format_);
    form->addRow("File name:", fileRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(browseButton, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(format_, &QComboBox::currentIndexChanged, this, &ExportDialog::formatChanged);
    // The dialog closes only after a successful export; on failure it stays open with its entries
    // for another try.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (exportNow()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Stands after file_ is made, because a change of the current entry runs formatChanged, which
    // reads that field.
    setFormat(ExportFormat::Xlsx);
}

void ExportDialog::setFormat(ExportFormat format) {
    // A format missing from the list makes findData return -1, which leaves no entry selected.
    format_->setCurrentIndex(format_->findData(static_cast<int>(format)));
}

ExportFormat ExportDialog::format() const { return static_cast<ExportFormat>(format_->currentData().toInt()); }
QString ExportDialog::fileName() const { return file_->text(); }
void ExportDialog::setFileName(const QString& name) { file_->setText(name); }

void ExportDialog::formatChanged() {
    // A file name with another format's extension follows the chosen format.
    const QString name = file_->text();
    if (name.isEmpty()) return;
    const auto current = formatForFile(name.toStdString());
    // An extension that belongs to no known format is left as typed, and one that already fits
    // needs no change.
    if (!current || *current == format()) return;
    for (const auto& f : exportFormats())
        if (f.format == format()) {
            const QFileInfo info(name);
            // Cuts the suffix and its dot: "orders.xlsx" has 11 characters, less 4 and 1 leaves
            // "orders". The extension added next therefore has to bring its own dot.
            const QString base = name.left(name.size() - info.suffix().size() - 1);
            file_->setText(base + QString::fromUtf8(f.extension));
        }
}

void ExportDialog::browse() {
    std::string filter;
    for (const auto& f : exportFormats())
        if (f.format == format()) filter = std::string(f.caption) + "|*" + f.extension;
    // The host's dialog works in code page 1252 and the field in Unicode, so the name is converted
    // both ways. Without a choice the field keeps its text.
    const auto chosen = platform::host().fileDialog({"Export to", "", platform::utf8ToCp1252(file_->text().toStdString()), filter, true});
    if (chosen) file_->setText(QString::fromStdString(platform::cp1252ToUtf8(*chosen)));
}

// Shows the error itself, so the caller needs only the result to decide whether to close.
bool ExportDialog::exportNow() {
    const auto written = exportTable(table_, format(), file_->text().toStdString());
    if (!written) {
        showErrorRaised(grid_text::kExportError, written.error(), "Export");
        return false;
    }
    return true;
}

}  // namespace qv::ui::grid
