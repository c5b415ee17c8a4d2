#pragma once
// XlsIntake: shows every sheet of an .xls or .xlsx workbook on its own tab and exports the
// first sheet.

#include "gridtools/workbook/workbook.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qv::ui::grid {

class ExportDialog;

class TXlsIntakeForm final : public QWidget {
public:
    TXlsIntakeForm();

    // Workbook, "XLSXCONVERT", output file (all optional). The conversion itself is the
    // program's headless mode, not the window's.
    void applyCommandLine(const QStringList& params);

    void openWorkbook();     // "Open"
    void lookupFile();       // "..."
    void exportWizard();     // "Export wizard"

    QLineEdit* fileEdit() const { return edFileName_; }
    QPushButton* exportButton() const { return btnExportWizard_; }
    QLabel* autoConvertLabel() const { return lblAutoConvert_; }
    QTabWidget* pages() const { return pages_; }
    QTableWidget* sheetGrid(int index) const;
    const QString& outputFileName() const { return outputFile_; }
    bool convertMode() const { return convert_; }

    void setExportHook(std::function<void(ExportDialog&)> hook) { exportHook_ = std::move(hook); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSheet(const Sheet& sheet);

    QLineEdit* edFileName_;
    QPushButton* btnExportWizard_;
    QLabel* lblAutoConvert_;
    QTabWidget* pages_;
    QString outputFile_;
    bool convert_ = false;
    Sheet firstSheet_;
    bool haveFirstSheet_ = false;
    std::function<void(ExportDialog&)> exportHook_;
};

std::unique_ptr<TXlsIntakeForm> startXlsIntake(const QStringList& params);

// The program's unattended mode: true when the command line asks for a conversion.
bool isConversionRequest(const QStringList& params);
// Runs it; errors go to `err`. The exit status: 0 when the output was written.
int runConversion(const QStringList& params, std::FILE* err);

}  // namespace qv::ui::grid
