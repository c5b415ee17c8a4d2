#pragma once
// The "Print Where?" dialog: the list file, the printer or a disk file for an old-style
// program's output (in report mode only the screen or the printer).

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class TPrintWhr final : public QDialog {
public:
    TPrintWhr(core::TPrgData& prg, bool reportMode, QWidget* parent = nullptr);

    // 'X' in report mode until a choice, then 'P' (printer) or 'S' (list / screen); the
    // destination letter chosen otherwise ('W', 'P', 'D'); 0 while nothing was chosen.
    char ChoosePrintResult = 0;

    QPushButton *MainList, *MainPrinter, *MainDisk, *MainCancel;
    QGroupBox *PrinterBox, *DiskBox;
    QLabel *Label1, *Label2;
    QPushButton *PrinterOk, *PrinterSelect, *PrinterCancel;
    QLineEdit* OutputFile;
    QPushButton *DiskOk, *DiskSearch, *DiskCancel;

    void MainListClick();
    void MainPrinterClick();
    void MainDiskClick();
    void PrinterOkClick();
    void PrinterSelectClick();
    void PrinterCancelClick();
    void DiskOkClick();
    void DiskSearchClick();
    void DiskCancelClick();

private:
    void MainButtonsOn();
    void MainButtonsOff();
    core::TPrgData& prg_;
    bool reportMode_;
};

}  // namespace qv::ui
