#pragma once
// GridPour: loads a comma- or tab-delimited text file into a grid and exports it.

#include "gridtools/workbook/grid_export.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qv::ui::grid {

class ExportDialog;

class TGridPourForm final : public QWidget {
public:
    TGridPourForm();

    // The start-up of the command line: file, "COMMA"/"TAB", export file (all optional).
    void applyCommandLine(const QStringList& params);

    void loadFile();        // "Load file"
    void lookupFile();      // "..."
    void closeGrid();       // "Close"
    void exportGrid();      // "Export": the export dialog, modal

    QLineEdit* fileEdit() const { return edFileName_; }
    QRadioButton* commaButton() const { return rbComma_; }
    QRadioButton* tabButton() const { return rbTab_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* closeButton() const { return btnClose_; }
    QPushButton* exportButton() const { return btnExport_; }
    const QString& exportFileName() const { return exportFile_; }
    // The file of the command line was too large for the grid: the program ends with status 1
    // once the message is read, as there is nothing to show.
    bool refusedAtStart() const { return refusedAtStart_; }
    // The grid's cells as an export table, trailing empty columns left out.
    ExportTable table() const;

    // For tests: called with the export dialog once it is up, instead of waiting for a person.
    void setExportHook(std::function<void(ExportDialog&)> hook) { exportHook_ = std::move(hook); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool tooLarge_ = false;
    bool refusedAtStart_ = false;
    QLineEdit* edFileName_;
    QRadioButton* rbComma_;
    QRadioButton* rbTab_;
    QTableWidget* grid_;
    QPushButton* btnClose_;
    QPushButton* btnExport_;
    QString exportFile_;
    std::function<void(ExportDialog&)> exportHook_;
};

// The program's wiring: the form with the command line applied (not yet shown).
std::unique_ptr<TGridPourForm> startGridPour(const QStringList& params);

}  // namespace qv::ui::grid
